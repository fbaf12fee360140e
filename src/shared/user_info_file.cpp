/*
 * Opens USERS.INF, works out from its header and directory where a caller's door area lies, and
 * reads or saves that area in place. OpenFile reads the head and passes it to
 * DecodeUserInfoLayout; the resulting UserInfoLayout is kept beside the open file and turns record
 * numbers into file positions. The layout is taken once at open, while the file size is asked
 * afresh for each lookup, so records appended later are found. A save needs the DoorArea read
 * earlier as well as the edited one, since it works from their differences.
 */
#include "shared/user_info_file.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/record_lock.h"
#include "platform/text.h"
#include "shared/le.h"

namespace tw {

namespace ih = user_info_header_field;
namespace ia = user_info_app_field;

// ---------------------------------------------------------------- header and directory

UserInfoHeader UserInfoHeader::Decode(const uint8_t* p) {
  UserInfoHeader h;
  std::copy(p, p + kUserInfoHeaderSize, h.raw.begin());
  h.extraConferences = le::U16(p + ih::kExtraConferences);
  h.applicationCount = le::U16(p + ih::kApplicationCount);
  h.recordSize = le::U32(p + ih::kRecordSize);
  return h;
}

// The raw bytes go down first and the three fields over them, so bytes 0-1 and 4-9 come out as
// read. The reverse order would put the old field values back.
void UserInfoHeader::Encode(uint8_t* p) const {
  std::copy(raw.begin(), raw.end(), p);
  le::PutU16(p + ih::kExtraConferences, extraConferences);
  le::PutU16(p + ih::kApplicationCount, applicationCount);
  le::PutU32(p + ih::kRecordSize, recordSize);
}

UserInfoAppEntry UserInfoAppEntry::Decode(const uint8_t* p) {
  UserInfoAppEntry e;
  e.name = le::CString(p + ia::kName, ia::kNameSize);
  e.version = le::U16(p + ia::kVersion);
  e.recordSize = le::U16(p + ia::kRecordSize);
  e.confRecordSize = le::U16(p + ia::kConfRecordSize);
  e.keyword = le::CString(p + ia::kKeyword, ia::kKeywordSize);
  e.areaOffset = le::U32(p + ia::kAreaOffset);
  return e;
}

// No raw copy is needed here as in the header: the six fields cover the 34 bytes without a gap.
void UserInfoAppEntry::Encode(uint8_t* p) const {
  le::PutCString(p + ia::kName, ia::kNameSize, name);
  le::PutU16(p + ia::kVersion, version);
  le::PutU16(p + ia::kRecordSize, recordSize);
  le::PutU16(p + ia::kConfRecordSize, confRecordSize);
  le::PutCString(p + ia::kKeyword, ia::kKeywordSize, keyword);
  le::PutU32(p + ia::kAreaOffset, areaOffset);
}

bool UserInfoAppEntry::IsDoor() const {
  return name.size() >= kTpaName.size() &&
         EqualsIgnoreCase(std::string_view(name).substr(0, kTpaName.size()), kTpaName);
}

// A partial record at the end is not counted. With 2 applications and records of 400 bytes the
// directory ends at 16 + 2 * 34 = 84, so a file of 1300 bytes has 1216 / 400 = 3 records.
uint64_t UserInfoLayout::RecordCount(uint64_t fileSize) const {
  if (header.recordSize == 0 || fileSize <= DirectoryEnd()) return 0;
  return (fileSize - DirectoryEnd()) / header.recordSize;
}

// The record must be 1 or more, since 0 would wrap around in the unsigned subtraction; callers
// check that first. With a directory end of 84 and records of 400 bytes, record 3 starts at 84 + 2
// * 400 = 884.
uint64_t UserInfoLayout::RecordStart(uint32_t record) const {
  return DirectoryEnd() + (uint64_t{record} - 1) * header.recordSize;
}

// The sum is taken in 64 bits so that a huge offset from the file cannot wrap and seem to fit. An
// area may end exactly at the record's end: 70 bytes at offset 330 fit a record of 400, at 331
// they do not.
bool UserInfoLayout::DoorAreaFits() const {
  return doorAreaOffset && uint64_t{*doorAreaOffset} + DoorAreaSize() <= header.recordSize;
}

std::optional<uint64_t> UserInfoLayout::DoorAreaStart(uint32_t record, uint64_t fileSize) const {
  if (record == 0 || record > RecordCount(fileSize) || !DoorAreaFits()) return std::nullopt;
  return RecordStart(record) + *doorAreaOffset;
}

Status DecodeUserInfoLayout(std::span<const uint8_t> head, uint64_t fileSize, UserInfoLayout& out) {
  if (head.size() < kUserInfoHeaderSize) return Failure{"shorter than its 16-byte header"};
  UserInfoLayout l;
  l.header = UserInfoHeader::Decode(head.data());
  // Two limits: the file must be long enough for the directory, and head must really hold it,
  // because the loop below reads every entry from head.
  if (l.DirectoryEnd() > fileSize || l.DirectoryEnd() > head.size()) {
    return Failure{"the application directory runs past the end of the file"};
  }
  for (uint16_t a = 0; a < l.header.applicationCount; ++a) {
    l.applications.push_back(UserInfoAppEntry::Decode(head.data() + kUserInfoHeaderSize + a * kUserInfoAppEntrySize));
    // Later door entries are ignored once the first has set the offset.
    if (!l.doorAreaOffset && l.applications.back().IsDoor()) l.doorAreaOffset = l.applications.back().areaOffset;
  }
  if (l.header.recordSize == 0) return Failure{"record size 0"};
  // Filled only on success, so a failure leaves the caller's layout as it was.
  out = std::move(l);
  return Status::Ok();
}

std::vector<uint8_t> EncodeUserInfoHead(const UserInfoHeader& header, std::span<const UserInfoAppEntry> applications) {
  UserInfoHeader h = header;
  // The count comes from the list, whatever the passed header says, so that header and directory
  // agree.
  h.applicationCount = static_cast<uint16_t>(applications.size());
  std::vector<uint8_t> bytes(kUserInfoHeaderSize + applications.size() * kUserInfoAppEntrySize, 0);
  h.Encode(bytes.data());
  for (size_t a = 0; a < applications.size(); ++a) {
    applications[a].Encode(bytes.data() + kUserInfoHeaderSize + a * kUserInfoAppEntrySize);
  }
  return bytes;
}

// ---------------------------------------------------------------- the door's area

std::vector<uint8_t> DoorArea::Bytes() const {
  std::vector<uint8_t> b(fixed.bytes);
  // Forces the fixed part to its exact size, so that the conference flags start at the same offset
  // whatever length fixed.bytes has.
  b.resize(kUserTpaRecordSize, 0);
  b.insert(b.end(), conferences.begin(), conferences.end());
  return b;
}

DoorArea DoorArea::FromBytes(std::span<const uint8_t> bytes) {
  DoorArea a;
  // Input shorter than the fixed part is padded with zeros and gives no conference flags; whatever
  // lies beyond the fixed part becomes flags, one byte each.
  const size_t fixedSize = std::min(bytes.size(), kUserTpaRecordSize);
  a.fixed.bytes.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(fixedSize));
  a.fixed.bytes.resize(kUserTpaRecordSize, 0);
  a.conferences.assign(bytes.begin() + static_cast<std::ptrdiff_t>(fixedSize), bytes.end());
  return a;
}

// ---------------------------------------------------------------- the open file

Status UserInfoFile::OpenFile(DosFile file, UserInfoFile& out) {
  if (!file) return Failure{"cannot open the user information file"};
  const int64_t size = file.Size();
  if (size < 0) return Failure{"cannot read the user information file"};
  std::vector<uint8_t> head(kUserInfoHeaderSize);
  if (file.ReadFullyAt(head.data(), head.size(), 0) != static_cast<int64_t>(head.size())) {
    return Failure{"shorter than its 16-byte header"};
  }
  const uint64_t dirEnd =
      kUserInfoHeaderSize + uint64_t{le::U16(head.data() + ih::kApplicationCount)} * kUserInfoAppEntrySize;
  // When the directory would run past the file, head stays at 16 bytes and DecodeUserInfoLayout
  // below reports the failure. The check also keeps a bad count from causing a pointless read.
  if (dirEnd <= static_cast<uint64_t>(size)) {
    head.resize(dirEnd);
    const size_t rest = head.size() - kUserInfoHeaderSize;
    if (file.ReadFullyAt(head.data() + kUserInfoHeaderSize, rest, kUserInfoHeaderSize) != static_cast<int64_t>(rest)) {
      return Failure{"cannot read the application directory"};
    }
  }
  UserInfoLayout layout;
  if (Status s = DecodeUserInfoLayout(head, static_cast<uint64_t>(size), layout); !s.ok()) return s;
  // Nothing in out changes until both the reading and the decoding have succeeded.
  out.file_ = std::move(file);
  out.layout_ = std::move(layout);
  return Status::Ok();
}

Status UserInfoFile::Open(const DosFileSystem& fs, std::string_view dosPath, UserInfoFile& out) {
  return OpenFile(DosFile::Open(fs, dosPath, kOpenReadWrite), out);
}

Status UserInfoFile::OpenHost(const std::string& hostPath, UserInfoFile& out) {
  return OpenFile(DosFile::OpenHost(hostPath, kOpenReadWrite), out);
}

uint64_t UserInfoFile::RecordCount() const {
  const int64_t size = file_.Size();
  return size < 0 ? 0 : layout_.RecordCount(static_cast<uint64_t>(size));
}

bool UserInfoFile::HasDoorArea(uint32_t record) const {
  const int64_t size = file_.Size();
  return size >= 0 && layout_.DoorAreaStart(record, static_cast<uint64_t>(size)).has_value();
}

std::optional<std::string> UserInfoFile::ReadName(uint32_t record) {
  if (record == 0 || record > RecordCount()) return std::nullopt;
  // A record shorter than the name field is read only to its own end, not into the next caller's.
  // With records of 20 bytes, 20 are read and the resize below adds 5 blanks.
  std::string name(std::min<size_t>(kUserInfoNameSize, layout_.header.recordSize), ' ');
  if (file_.ReadFullyAt(name.data(), name.size(), static_cast<int64_t>(layout_.RecordStart(record))) !=
      static_cast<int64_t>(name.size())) {
    return std::nullopt;
  }
  name.resize(kUserInfoNameSize, ' ');
  return name;
}

std::optional<DoorArea> UserInfoFile::ReadDoorArea(uint32_t record) {
  const int64_t size = file_.Size();
  if (size < 0) return std::nullopt;
  std::optional<uint64_t> at = layout_.DoorAreaStart(record, static_cast<uint64_t>(size));
  if (!at) return std::nullopt;
  std::vector<uint8_t> bytes(layout_.DoorAreaSize());
  if (file_.ReadFullyAt(bytes.data(), bytes.size(), static_cast<int64_t>(*at)) != static_cast<int64_t>(bytes.size())) {
    return std::nullopt;
  }
  return DoorArea::FromBytes(bytes);
}

DoorAreaSaveResult UserInfoFile::SaveDoorArea(uint32_t record, const DoorArea& asRead, const DoorArea& edited,
                                              Clock& clock, int retrySeconds) {
  DoorAreaSaveResult r;
  const std::vector<uint8_t> before = asRead.Bytes(), after = edited.Bytes();
  const int64_t size = file_.Size();
  std::optional<uint64_t> at;
  if (size >= 0) at = layout_.DoorAreaStart(record, static_cast<uint64_t>(size));
  // The fixed part has one size in both copies, so a length mismatch means that the number of
  // conference flags differs from the layout's. Past this check the three buffers can share one
  // index.
  if (!at || before.size() != layout_.DoorAreaSize() || after.size() != before.size()) {
    r.outcome = DoorAreaSave::kNoDoorData;
    return r;
  }
  // Settled before the lock is taken, so a save without changes neither waits nor touches the
  // file.
  if (before == after) {
    r.outcome = DoorAreaSave::kUnchanged;
    return r;
  }
  const auto start = static_cast<int64_t>(*at);
  const auto length = static_cast<int64_t>(before.size());
  // The lock covers this one caller's door area, not the rest of the record or file.
  RecordLockGuard lock(file_.fd(), start, length, clock, retrySeconds);
  if (!lock) {
    r.systemErrno = lock.failure() ? lock.failure()->systemErrno : 0;
    r.outcome = lock.failure() && lock.failure()->HeldByAnother() ? DoorAreaSave::kLocked : DoorAreaSave::kFailed;
    return r;
  }
  // Everything below runs under the lock and ends at the one unlock.
  std::vector<uint8_t> disk(before.size());
  bool written = false;
  r.outcome = DoorAreaSave::kSaved;
  if (file_.ReadFullyAt(disk.data(), disk.size(), start) != length) {
    r.outcome = DoorAreaSave::kFailed;
    r.systemErrno = errno;
  } else {
    // Only bytes that the edit changes can conflict. If a byte was read as 1 and edited to 5, a 2
    // on disk stops the save, and so does a 5 already there. A byte the edit leaves alone may have
    // changed on disk; it is kept and shows up in onDisk.
    for (size_t i = 0; i < before.size(); ++i) {
      if (after[i] != before[i] && disk[i] != before[i]) r.outcome = DoorAreaSave::kChangedOnDisk;
    }
  }
  if (r.outcome == DoorAreaSave::kSaved) {
    // One positioned write per run of changed bytes.
    for (size_t i = 0; i < after.size() && r.outcome == DoorAreaSave::kSaved;) {
      if (after[i] == before[i]) {
        ++i;
        continue;
      }
      // Takes in the whole run of changed bytes. If offsets 3, 4 and 9 differ, there are two
      // writes: 2 bytes at start + 3 and 1 byte at start + 9. Bytes between runs are not
      // rewritten, as another program may have changed them since the read.
      size_t end = i;
      while (end < after.size() && after[end] != before[end]) ++end;
      const auto n = static_cast<int64_t>(end - i);
      if (file_.WriteAt(after.data() + i, static_cast<size_t>(n), start + static_cast<int64_t>(i)) != n) {
        r.outcome = DoorAreaSave::kFailed;
        r.systemErrno = errno;
      }
      // Keeps disk equal to the area after the write, including other programs' changes, so it can
      // be returned without reading again.
      for (size_t k = i; k < end; ++k) disk[k] = after[k];
      i = end;
    }
    // Flushed while the lock is still held, and a failed flush counts as a failed save.
    if (r.outcome == DoorAreaSave::kSaved && !file_.SyncData()) {
      r.outcome = DoorAreaSave::kFailed;
      r.systemErrno = errno;
    }
    // Remembered apart from the outcome, because a failed unlock below turns kSaved into kFailed
    // although the bytes are in the file.
    written = r.outcome == DoorAreaSave::kSaved;
  }
  // Unlock runs for every outcome, but its error is reported only after a good save, so that it
  // does not hide an earlier one.
  if (std::optional<LockFailure> unlock = lock.Unlock(); unlock && r.outcome == DoorAreaSave::kSaved) {
    r.outcome = DoorAreaSave::kFailed;
    r.systemErrno = unlock->systemErrno;
  }
  // After a failed read, write or flush onDisk stays empty, since the area may then hold some of
  // the runs and not others.
  if (written || r.outcome == DoorAreaSave::kChangedOnDisk) r.onDisk = DoorArea::FromBytes(disk);
  return r;
}

}  // namespace tw
