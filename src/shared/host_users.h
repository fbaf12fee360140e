// The host's own user file USERS and its name indexes PCBNDX.x, as far as the
// manager walks them to reach a caller's door record in USERS.INF.
//
//   USERS      fixed records of 400 bytes, record n (from 0) at 400n
//                0 25 chars  caller name, blank-padded, upper case
//              107 u8        security level
//              385 u32       the caller's record in USERS.INF, from 1
//   PCBNDX.x   the names that start with x ("%sPCBNDX.%c" in the index
//              directory), records of 27 bytes
//                0 u16       record in USERS, from 1
//                2 25 chars  name, blank-padded
//
// Only these fields are decoded; everything else of a record is the host's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_file.h"
#include "platform/dos_path.h"

namespace tw {

inline constexpr size_t kHostUserRecordSize = 400;
namespace host_user_field {
inline constexpr size_t kName = 0, kNameSize = 25;
inline constexpr size_t kNameAreaSize = 26;  // what a text search looks through
inline constexpr size_t kSecurityLevel = 107;
inline constexpr size_t kInfoRecord = 385;  // u32
}  // namespace host_user_field
static_assert(host_user_field::kInfoRecord + 4 <= kHostUserRecordSize);

struct HostUserEntry {
  std::string name;      // 25 characters as stored
  std::string nameArea;  // the record's first 26 bytes
  uint8_t securityLevel = 0;
  uint32_t infoRecord = 0;  // from 1; 0 or past the last: no record in USERS.INF

  static HostUserEntry Decode(const uint8_t* record);  // kHostUserRecordSize bytes
  // Stores the decoded fields into a record, leaving its other bytes alone.
  void EncodeInto(uint8_t* record) const;
};

inline constexpr size_t kNameIndexRecordSize = 27;

struct NameIndexEntry {
  uint16_t userRecord = 0;  // from 1
  std::string name;         // 25 characters as stored

  static NameIndexEntry Decode(const uint8_t* record);  // kNameIndexRecordSize bytes
  void Encode(uint8_t* record) const;
};

// "%sPCBNDX.%c": the index directory as PCBOARD.DAT gives it (ending in a
// backslash) and the first character of the name.
std::string NameIndexFileName(std::string_view indexDir, char first);

// USERS, read a record at a time in place.
class HostUserFile {
 public:
  // False when the file cannot be opened.
  bool Open(const DosFileSystem& fs, std::string_view dosPath);
  bool IsOpen() const { return file_.IsOpen(); }
  // Whole records in the file now.
  uint64_t RecordCount() const;
  // Record index from 0; none past the end or on a failed read.
  std::optional<HostUserEntry> Read(uint64_t index);
  void Close() { file_.Close(); }

 private:
  DosFile file_;
};

// Every entry of a name index file, in file order; empty when it cannot be read.
std::vector<NameIndexEntry> ReadNameIndex(const DosFileSystem& fs, std::string_view dosPath);

}  // namespace tw
