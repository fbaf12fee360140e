/*
 * Converts the host's 400-byte user records and 27-byte name index records to and from structs,
 * and reads both files. An index entry's userRecord counts from 1 while HostUserFile::Read counts
 * from 0, so one must be subtracted on the way from one to the other. Names keep their blank
 * padding when decoded.
 */
#include "shared/host_users.h"

#include "shared/le.h"

namespace tw {

namespace hu = host_user_field;

HostUserEntry HostUserEntry::Decode(const uint8_t* record) {
  HostUserEntry e;
  e.name = le::Chars(record + hu::kName, hu::kNameSize);
  e.nameArea = le::Chars(record, hu::kNameAreaSize);
  e.securityLevel = record[hu::kSecurityLevel];
  e.infoRecord = le::U32(record + hu::kInfoRecord);
  return e;
}

// nameArea is not written back: the byte it covers past the 25-character name keeps its old value.
void HostUserEntry::EncodeInto(uint8_t* record) const {
  le::PutChars(record + hu::kName, hu::kNameSize, name);
  record[hu::kSecurityLevel] = securityLevel;
  le::PutU32(record + hu::kInfoRecord, infoRecord);
}

NameIndexEntry NameIndexEntry::Decode(const uint8_t* record) {
  NameIndexEntry e;
  e.userRecord = le::U16(record);
  e.name = le::Chars(record + 2, kNameIndexRecordSize - 2);
  return e;
}

void NameIndexEntry::Encode(uint8_t* record) const {
  le::PutU16(record, userRecord);
  le::PutChars(record + 2, kNameIndexRecordSize - 2, name);
}

std::string NameIndexFileName(std::string_view indexDir, char first) {
  return std::string(indexDir) + "PCBNDX." + first;
}

bool HostUserFile::Open(const DosFileSystem& fs, std::string_view dosPath) {
  file_ = DosFile::Open(fs, dosPath, kOpenRead);
  return file_.IsOpen();
}

// The division drops a trailing partial record, so 1000 bytes count as 2; a negative size counts
// as 0.
uint64_t HostUserFile::RecordCount() const {
  const int64_t size = file_.Size();
  return size < 0 ? 0 : static_cast<uint64_t>(size) / kHostUserRecordSize;
}

std::optional<HostUserEntry> HostUserFile::Read(uint64_t index) {
  uint8_t record[kHostUserRecordSize];
  const auto at = static_cast<int64_t>(index * kHostUserRecordSize);
  if (file_.ReadFullyAt(record, sizeof record, at) != static_cast<int64_t>(sizeof record)) return std::nullopt;
  return HostUserEntry::Decode(record);
}

std::vector<NameIndexEntry> ReadNameIndex(const DosFileSystem& fs, std::string_view dosPath) {
  std::vector<NameIndexEntry> entries;
  DosFile f = DosFile::Open(fs, dosPath, kOpenRead);
  if (!f) return entries;
  uint8_t record[kNameIndexRecordSize];
  // The first short read ends the loop, dropping a trailing fragment but keeping the entries read
  // before it.
  while (f.ReadFully(record, sizeof record) == static_cast<int64_t>(sizeof record)) {
    entries.push_back(NameIndexEntry::Decode(record));
  }
  return entries;
}

}  // namespace tw
