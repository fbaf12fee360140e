/*
 * Writes and reads a conference file, a two-byte record size followed by equal-sized records. The
 * writer builds the whole image in memory and stores it with one write. The reader opens the file
 * on the first request, steps by the record size found there and hands out copies from a window of
 * records that it reloads when a request falls outside. A missing file, a damaged size or a number
 * out of range gives a zero record, not an error.
 */
#include "shared/conference_table.h"

#include <algorithm>
#include <cstring>

#include "shared/le.h"

namespace tw {

ConferenceInfo::ConferenceInfo(std::span<const uint8_t> record) {
  // The shorter length wins: a longer record loses its tail, and a shorter one leaves the
  // remaining bytes at their initial zero.
  std::memcpy(bytes_.data(), record.data(), std::min(record.size(), bytes_.size()));
}

std::string ConferenceInfo::Name() const { return le::CString(&bytes_[kConfNameOffset], kConfNameField); }
int16_t ConferenceInfo::JoinLevel() const { return le::I16(&bytes_[kConfJoinLevelOffset]); }
int16_t ConferenceInfo::AddedLevel() const { return le::I16(&bytes_[kConfAddedLevelOffset]); }
std::string ConferenceInfo::MessageBase() const {
  return le::CString(&bytes_[kConfMessageBaseOffset], kConfMessageBaseField);
}
std::string ConferenceInfo::NewsFile() const { return le::CString(&bytes_[kConfNewsFileOffset], kConfNewsFileField); }
std::string ConferenceInfo::UploadDir() const {
  return le::CString(&bytes_[kConfUploadDirOffset], kConfUploadDirField);
}
std::string ConferenceInfo::BulletinList() const {
  return le::CString(&bytes_[kConfBulletinListOffset], kConfBulletinListField);
}
std::string ConferenceInfo::DirectoryList() const {
  return le::CString(&bytes_[kConfDirectoryListOffset], kConfDirectoryListField);
}

std::array<uint8_t, kConferenceRecordSize> EncodeConferenceRecord(const ConferenceRecordFields& f) {
  // Starts at zero so that the gaps between fields, such as bytes 15 to 17, have defined contents.
  std::array<uint8_t, kConferenceRecordSize> b{};
  le::PutCString(&b[kConfNameOffset], kConfNameField, f.name);
  b[kConfPublicOffset] = f.isPublic ? 1 : 0;
  b[kConfPrivateOffset] = f.privateMessages ? 1 : 0;
  b[kConfEchoOffset] = f.echo ? 1 : 0;
  le::PutI16(&b[kConfJoinLevelOffset], f.joinLevel);
  le::PutI16(&b[kConfAddedLevelOffset], f.addedLevel);
  le::PutCString(&b[kConfMessageBaseOffset], kConfMessageBaseField, f.messageBase);
  le::PutCString(&b[kConfNewsFileOffset], kConfNewsFileField, f.newsFile);
  le::PutCString(&b[kConfUploadDirOffset], kConfUploadDirField, f.uploadDir);
  le::PutCString(&b[kConfBulletinListOffset], kConfBulletinListField, f.bulletinList);
  le::PutCString(&b[kConfDirectoryListOffset], kConfDirectoryListField, f.directoryList);
  return b;
}

std::vector<uint8_t> EncodeConferenceFile(const std::vector<ConferenceRecordFields>& records) {
  // The first two bytes exist before PutU16 fills them; records are appended behind. Three records
  // give 2 + 3 * 548 = 1646 bytes.
  std::vector<uint8_t> out(2);
  le::PutU16(out.data(), kConferenceRecordSize);
  out.reserve(2 + records.size() * kConferenceRecordSize);
  for (const auto& r : records) {
    auto b = EncodeConferenceRecord(r);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

bool WriteConferenceFile(const DosFileSystem& fs, const std::string& dosPath,
                         const std::vector<ConferenceRecordFields>& records) {
  DosFile file = DosFile::Open(fs, dosPath, kOpenReadWrite | kOpenCreate | kOpenTruncate);
  if (!file) return false;
  std::vector<uint8_t> image = EncodeConferenceFile(records);
  return file.Write(image.data(), image.size()) == static_cast<int64_t>(image.size());
}

ConferenceTable::ConferenceTable(const DosFileSystem& fs, std::string fileName)
    : fs_(fs), fileName_(std::move(fileName)) {}

void ConferenceTable::Open() {
  // Set before anything can fail, so a missing or damaged file is not opened again on each
  // request; only Release allows another try.
  open_ = true;
  windowValid_ = false;
  recordSize_ = 0;
  file_ = DosFile::Open(fs_, fileName_, kOpenRead);
  // Stays true for a damaged file, which shows itself by a record size of 0.
  fileFound_ = file_.IsOpen();
  if (!fileFound_) return;
  uint8_t sizeBytes[2] = {0, 0};
  if (file_.ReadFully(sizeBytes, 2) != 2) return;
  size_t r = le::U16(sizeBytes);
  // A size of 0 or one far beyond the layout is a damaged file: no records.
  if (r == 0 || r > kMaxConferenceRecordSize) return;
  recordSize_ = r;
  window_.assign(kConferenceWindow * recordSize_, 0);
}

void ConferenceTable::Release() {
  file_.Close();
  window_.clear();
  window_.shrink_to_fit();
  open_ = false;
  fileFound_ = false;
  windowValid_ = false;
  recordSize_ = 0;
}

ConferenceInfo ConferenceTable::GetConference(int n) {
  // Tested first, since the release value is negative and must not cause the file to be opened.
  if (n == kReleaseConferences) {
    Release();
    return ConferenceInfo{};
  }
  if (!open_) Open();
  if (n < 0 || recordSize_ == 0) return ConferenceInfo{};
  size_t conf = static_cast<size_t>(n);
  // A request for 40 loads 40 to 71; 71 then comes from memory, while 39 loads 39 to 70.
  if (!windowValid_ || conf < windowStart_ || conf >= windowStart_ + kConferenceWindow) {
    // Bytes the file does not have are cleared, so that a conference past the
    // end never shows the record of another one.
    int64_t got = 0;
    // Skips the two size bytes: conference 3 with 548-byte records starts at 1646.
    if (file_.Seek(static_cast<int64_t>(2 + uint64_t{conf} * recordSize_))) {
      got = std::max<int64_t>(0, file_.ReadFully(window_.data(), window_.size()));
    }
    std::fill(window_.begin() + got, window_.end(), 0);
    windowStart_ = conf;
    // Holds even when nothing was read, so repeated requests past the end are answered from the
    // zeroed window.
    windowValid_ = true;
    ++windowReads_;
  }
  size_t at = (conf - windowStart_) * recordSize_;
  return ConferenceInfo(std::span<const uint8_t>(window_.data() + at, recordSize_));
}

}  // namespace tw
