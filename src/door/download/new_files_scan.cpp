/*
 * Builds the new-files listing and the bulletin copies of a packet, one conference per call.
 * ScanNewFiles opens the listing, walks the conference's selected directories and passes the open
 * file to ScanFileList, which copies entries dated on or after the caller's last scan.
 * ScanBulletins walks its own list in the same way but compares file modification times with the
 * last packet time. Counts, flags and the newest date seen build up in the call's packet state
 * across conferences.
 */
#include "door/download/new_files_scan.h"

#include <algorithm>
#include <optional>
#include <string>

#include "door/call/display_file.h"
#include "door/call/door_call.h"
#include "door/call/output.h"
#include "platform/text.h"
#include "shared/day_number.h"
#include "shared/format.h"
#include "shared/le.h"
#include "shared/line_reader.h"
#include "shared/text_numbers.h"

namespace tw {

namespace {

constexpr char kNewFilesName[] = "NEWFILES.DAT";
// A file entry is longer than 32 characters.
constexpr size_t kShortestEntry = 33;
// Counted from 0: in an entry dated 03-15-24 the month starts at 23, so the dashes fall at 25 and
// 28, where FileEntryDate tests for them.
constexpr size_t kDateColumn = 23;

// A fixed field up to its first NUL, trailing blanks removed.
std::string FieldText(const uint8_t* field, size_t size) { return TrimTrailingBlanks(le::CString(field, size)); }

std::string NewFilesHeader(DoorCall& call) {
  // The start of the call dates the scan, the same moment ScanFileList takes as today.
  LocalTime now = call.clock().ToLocal(call.state.callStartTime);
  int year = 0, month = 0, day = 0;
  UnpackDosDate(call.user.lastFileScanDate, year, month, day);
  std::string h = "                  T a r n w i c k  -  The Logical Choice!\n\n";
  h += Format("     New Files Scan for: %s\n", call.identity.OwnerName().c_str());
  h += Format("      Date of This Scan: %02d/%02d/%02d\n", now.month, now.day, now.year % 100);
  h += Format("      Date of Last Scan: %02d/%02d/%02d\n\n", month, day, year % 100);
  h += "Filename        Size    Date    Description\n";
  h += std::string(74, '-') + "\n";
  return h;
}

// Record `number` (from 1) of a list of fixed records; false when it is not whole in the file.
bool ReadListRecord(DosFile& list, uint64_t number, uint8_t* out, size_t size) {
  // Records count from 1, so 0 would wrap in the unsigned subtraction below. Record 3 of a 96-byte
  // list starts at offset 192.
  if (number == 0) return false;
  return list.Seek(static_cast<int64_t>((number - 1) * size)) &&
         list.ReadFully(out, size) == static_cast<int64_t>(size);
}

// Whole records of a list; a broken tail is not a record.
uint64_t WholeRecords(const DosFile& list, size_t size) {
  int64_t bytes = list.Size();
  // The division drops a partial last record: 200 bytes of 96-byte records count as 2.
  return bytes > 0 ? static_cast<uint64_t>(bytes) / size : 0;
}

}  // namespace

bool FileEntryDate(std::string_view line, uint16_t& packedDate) {
  if (line.size() < kShortestEntry || line[25] != '-' || line[28] != '-') return false;
  int mdy[3] = {};
  if (ReadSeparatedNumbers(line.substr(kDateColumn), '-', mdy) != 3) return false;
  const int month = mdy[0], day = mdy[1], yy = mdy[2];
  // A range check only, not a calendar check: 02-31 passes. packedDate is left untouched whenever
  // the result is false.
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  // The windowing result counts from 1900. If it is 124, 03-15-24 packs to (2024 - 1980) * 512 + 3
  // * 32 + 15 = 22639.
  packedDate = PackDosDate(1900 + WindowTwoDigitYear(yy), month, day);
  return true;
}

void ScanNewFiles(DoorCall& call, int conference) {
  DosFile out = DosFile::Open(call.fs(), kNewFilesName, kOpenWrite | kOpenCreate | kOpenAppend | kOpenText);
  if (!out) return;
  if (!call.packets.newFilesHeaderDone) {
    out.Write(NewFilesHeader(call));
    call.packets.newFilesHeaderDone = true;
  }
  // Set before the conference's list is looked at, so the totals show a new-files line even when
  // nothing is found.
  call.packet.newFilesListed = true;

  const ConferenceInfo info = call.conferences->GetConference(conference);
  const std::string confName = TrimTrailingBlanks(info.Name());
  const std::string listName = TrimTrailingBlanks(info.DirectoryList());
  // Without a directory list the upload directory is not scanned either.
  if (listName.empty() || !call.fs().IsFile(listName)) return;
  DosFile list = DosFile::Open(call.fs(), listName, kOpenRead | kOpenRegularOnly);
  if (!list) return;

  const size_t c = static_cast<size_t>(conference);
  // Directory numbers are printed as int; a list that long is not a list.
  const uint64_t records = std::min<uint64_t>(WholeRecords(list, kDirectoryRecordSize), INT32_MAX - 1);
  // The upload directory is numbered one past the last listed one: 5 records make it 6. The cap
  // above keeps this sum within int.
  const int uploadNumber = static_cast<int>(records) + 1;
  // No directory past the conference's selection map can be selected.
  const uint64_t selectable = uint64_t{call.config.ConferenceFor(c).fileMapLength} * 8;
  uint8_t record[kDirectoryRecordSize];
  // Bit 0 of the map belongs to the upload directory, so a 2-byte map with bits 0 to 15 covers
  // listed directories 1 to 15.
  for (uint64_t d = 1; d <= records && d < selectable; ++d) {
    if (!call.config.FileDirectorySelected(c, d)) continue;
    if (!ReadListRecord(list, d, record, sizeof record)) continue;
    std::string path = FieldText(record, kDirectoryPathField);
    std::string description = FieldText(record + kDirectoryDescriptionOffset, kDirectoryDescriptionField);
    // The heading goes out before the file list is opened, so it stands even when no entry
    // follows.
    out.Write(Format("%s Directory %-3d(%s)\n", confName.c_str(), static_cast<int>(d), description.c_str()));
    ScanFileList(call, out, path, static_cast<int>(d));
  }
  if (call.config.FileDirectorySelected(c, 0)) {
    out.Write(Format("%s Directory %-3d(Upload Directory)\n", confName.c_str(), uploadNumber));
    ScanFileList(call, out, TrimTrailingBlanks(info.UploadDir()), uploadNumber);
  }
}

void ScanFileList(DoorCall& call, DosFile& out, std::string_view path, int /*directoryNumber*/) {
  LocalTime now = call.clock().ToLocal(call.state.callStartTime);
  const uint16_t today = PackDosDate(now.year, now.month, now.day);
  const uint16_t lastScan = call.user.lastFileScanDate;
  DosFile in = DosFile::Open(call.fs(), path, kOpenRead | kOpenText | kOpenRegularOnly);
  if (!in) return;
  LineReader reader;
  std::string line;
  bool continuing = false;
  while (reader.ReadTextLine(in, line, kFileListLineMax) > 0) {
    // Holds only after a copied entry. A line that starts with a blank and contains '|' belongs to
    // it and is written with that bar blanked; any other line ends the run and is itself tested as
    // an entry below.
    if (continuing) {
      size_t bar = line.find('|');
      if (!line.empty() && line[0] == ' ' && bar != std::string::npos) {
        line[bar] = ' ';
        out.Write(line + "\n");
        continue;
      }
      continuing = false;
    }
    uint16_t date = 0;
    // Packed dates compare unsigned: from 2044 on the top bit is set.
    if (!FileEntryDate(line, date) || date < lastScan) continue;
    out.Write(line + "\n");
    continuing = true;
    ++call.packet.newFilesCount;
    uint16_t& newest = call.packets.newestFileDate;
    // A date after today is listed but does not count as newest. That value becomes the caller's
    // last scan date when the scan completes, and a future one would hide the files uploaded
    // before it.
    if (date > newest && date <= today) newest = date;
  }
}

void ScanBulletins(DoorCall& call, int conference) {
  const ConferenceInfo info = call.conferences->GetConference(conference);
  const std::string listName = TrimTrailingBlanks(info.BulletinList());
  if (listName.empty() || !call.fs().IsFile(listName)) return;
  // Set once the list file is known to exist, so the totals can show a bulletin line with a count
  // of 0.
  call.packet.bulletinsListed = true;
  DosFile list = DosFile::Open(call.fs(), listName, kOpenRead | kOpenRegularOnly);
  if (!list) return;

  const size_t c = static_cast<size_t>(conference);
  const uint64_t records = WholeRecords(list, kBulletinRecordSize);
  const uint64_t selectable = uint64_t{call.config.ConferenceFor(c).bulletinMapLength} * 8;
  const int64_t lastPacket = call.user.tpa.LastPacketTime();
  uint8_t record[kBulletinRecordSize];
  // Unlike directories, bulletins use the map from bit 0: bit 0 of conference 4 selects record 1,
  // copied as BLT-4.1.
  for (uint64_t i = 0; i < records && i < selectable; ++i) {
    if (!call.config.BulletinSelected(c, i)) continue;
    if (!ReadListRecord(list, i + 1, record, sizeof record)) continue;
    std::string name = FieldText(record, kBulletinRecordSize);
    if (name.empty()) continue;
    std::optional<DirEntry> bulletin = call.fs().Stat(name);
    // A bulletin changed in the same second as the last packet still goes in. With no earlier
    // packet the time is 0, so age holds back nothing dated from 1970 on.
    if (!bulletin || !bulletin->isRegular || bulletin->modified < lastPacket) continue;
    CopyDisplayFile(call, CopiedCodes::kRemoved, Format("BLT-%d.%d", conference, static_cast<int>(i + 1)), name);
    ++call.packet.bulletinCount;
  }
}

}  // namespace tw
