// USERS.INF, the host's user-information file, as far as the door's records go.
//
//   header                16 bytes at 0
//     2 u16  conferences beyond the first 40 (C)
//    10 u16  number of applications (A)
//    12 u32  size of one caller's record (R)
//   application directory A entries of 34 bytes after the header
//     0 15 chars  name, NUL-terminated; the door's entry starts "TARNWICK" (any case)
//    15 u16  version   17 u16 record size   19 u16 per-conference record size
//    21 9 chars  keyword, NUL-terminated
//    30 u32  offset of the application's area inside a caller's record
//   caller records        record k (from 1) at 16 + 34A + (k - 1)R; its first 25
//                         bytes are the caller's name, blank-padded
//
// The door's area inside a record: its fixed part (the 20-byte UserTpaRecord
// of USERS.SYS) followed by one flag byte per conference, C + 40 of them.
//
// The host and the door's nodes use the same file while the manager edits it,
// so a save writes only the bytes the sysop changed, inside the door's area of
// that one caller, under a byte-range lock of the area, and only when those
// bytes still hold what was read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "shared/failure.h"
#include "shared/user_file.h"

namespace tw {

inline constexpr size_t kUserInfoHeaderSize = 16;
namespace user_info_header_field {
inline constexpr size_t kExtraConferences = 2;   // u16
inline constexpr size_t kApplicationCount = 10;  // u16
inline constexpr size_t kRecordSize = 12;        // u32
}  // namespace user_info_header_field
static_assert(user_info_header_field::kRecordSize + 4 == kUserInfoHeaderSize);

inline constexpr size_t kUserInfoAppEntrySize = 34;
namespace user_info_app_field {
inline constexpr size_t kName = 0, kNameSize = 15;
inline constexpr size_t kVersion = 15;         // u16
inline constexpr size_t kRecordSize = 17;      // u16
inline constexpr size_t kConfRecordSize = 19;  // u16
inline constexpr size_t kKeyword = 21, kKeywordSize = 9;
inline constexpr size_t kAreaOffset = 30;  // u32
}  // namespace user_info_app_field
static_assert(user_info_app_field::kAreaOffset + 4 == kUserInfoAppEntrySize);
static_assert(user_info_app_field::kKeyword + user_info_app_field::kKeywordSize == user_info_app_field::kAreaOffset);

// Conferences 0 to 39 always have a byte in the door's per-conference part.
inline constexpr size_t kUserInfoBaseConferences = 40;
inline constexpr size_t kUserInfoNameSize = 25;

struct UserInfoHeader {
  uint16_t extraConferences = 0;
  uint16_t applicationCount = 0;
  uint32_t recordSize = 0;
  std::array<uint8_t, kUserInfoHeaderSize> raw{};  // as read, so that unknown bytes survive Encode

  static UserInfoHeader Decode(const uint8_t* p);  // kUserInfoHeaderSize bytes
  void Encode(uint8_t* p) const;
};

struct UserInfoAppEntry {
  std::string name;  // up to the first NUL
  uint16_t version = 0;
  uint16_t recordSize = 0;
  uint16_t confRecordSize = 0;
  std::string keyword;
  uint32_t areaOffset = 0;

  static UserInfoAppEntry Decode(const uint8_t* p);  // kUserInfoAppEntrySize bytes
  void Encode(uint8_t* p) const;
  // The door's entry: the first 8 characters are "TARNWICK" in any case.
  bool IsDoor() const;
};

// Where everything lies, from the header and the directory.
struct UserInfoLayout {
  UserInfoHeader header;
  std::vector<UserInfoAppEntry> applications;
  std::optional<uint32_t> doorAreaOffset;  // of the first door entry; none: the file has no door records

  uint64_t DirectoryEnd() const {
    return kUserInfoHeaderSize + uint64_t{header.applicationCount} * kUserInfoAppEntrySize;
  }
  size_t ConferencePartSize() const { return kUserInfoBaseConferences + header.extraConferences; }
  size_t DoorAreaSize() const { return kUserTpaRecordSize + ConferencePartSize(); }
  // Whole records in a file of that size.
  uint64_t RecordCount(uint64_t fileSize) const;
  uint64_t RecordStart(uint32_t record) const;  // record from 1
  // The door has an entry and its area lies inside a record.
  bool DoorAreaFits() const;
  // Where a caller's door area starts in the file; none for record 0, a
  // record past the last of a file of that size, or an area that does not fit.
  std::optional<uint64_t> DoorAreaStart(uint32_t record, uint64_t fileSize) const;
};

// Decodes the header and the directory from the file's first bytes (at least
// the header; the directory as far as it is there). A failure says what is
// wrong: a header cut short, a directory past the end of the file, records of
// size 0.
Status DecodeUserInfoLayout(std::span<const uint8_t> head, uint64_t fileSize, UserInfoLayout& out);

// A caller's door area in memory.
struct DoorArea {
  UserTpaRecord fixed;               // kUserTpaRecordSize bytes
  std::vector<uint8_t> conferences;  // one flag byte per conference from 0

  // The area's bytes as stored: the fixed part, then the conference part.
  std::vector<uint8_t> Bytes() const;
  static DoorArea FromBytes(std::span<const uint8_t> bytes);  // kUserTpaRecordSize bytes or more
  // Conferences past the part read as 0 and are never written.
  uint8_t ConferenceFlags(size_t conf) const { return conf < conferences.size() ? conferences[conf] : 0; }
  void SetConferenceFlags(size_t conf, uint8_t flags) {
    if (conf < conferences.size()) conferences[conf] = flags;
  }
  bool operator==(const DoorArea& other) const {
    return fixed.bytes == other.fixed.bytes && conferences == other.conferences;
  }
};

enum class DoorAreaSave {
  kSaved,
  kUnchanged,      // nothing differed from what was read: nothing written
  kNoDoorData,     // record 0, past the last, or no room for the area: nothing written
  kChangedOnDisk,  // a byte the sysop changed no longer holds what was read: nothing written
  kLocked,         // another program held a lock on the area past the retry time: nothing written
  kFailed,         // a read, write or flush failed; systemErrno says why
};

struct DoorAreaSaveResult {
  DoorAreaSave outcome = DoorAreaSave::kFailed;
  int systemErrno = 0;
  // What the area holds now when the changes were written (the new as-read
  // copy, also after a failed unlock); kChangedOnDisk: the area as found.
  std::optional<DoorArea> onDisk;
};

// An open USERS.INF. Records are read and written in place, never the whole file.
class UserInfoFile {
 public:
  // Opens read-write, shared, and reads the header and the directory.
  static Status Open(const DosFileSystem& fs, std::string_view dosPath, UserInfoFile& out);
  // Tools and tests: a host path.
  static Status OpenHost(const std::string& hostPath, UserInfoFile& out);

  bool IsOpen() const { return file_.IsOpen(); }
  const UserInfoLayout& layout() const { return layout_; }
  // Records in the file now (the host adds callers while it runs).
  uint64_t RecordCount() const;
  bool HasDoorArea(uint32_t record) const;

  // The caller's name, the record's first 25 bytes as stored; none when the
  // record is not in the file.
  std::optional<std::string> ReadName(uint32_t record);
  // The caller's door area; none when the record has no door data or the read fails.
  std::optional<DoorArea> ReadDoorArea(uint32_t record);
  // Writes the bytes in which edited differs from asRead, under a lock of the
  // area (waited for up to retrySeconds, PCBOARD.DAT's lock retry time), after
  // checking that each of them still holds its asRead value. Neither copy may
  // change its size.
  DoorAreaSaveResult SaveDoorArea(uint32_t record, const DoorArea& asRead, const DoorArea& edited, Clock& clock,
                                  int retrySeconds);

  void Close() { file_.Close(); }

 private:
  static Status OpenFile(DosFile file, UserInfoFile& out);

  DosFile file_;
  UserInfoLayout layout_;
};

// Tools and tests: the header and directory bytes of a new USERS.INF.
std::vector<uint8_t> EncodeUserInfoHead(const UserInfoHeader& header, std::span<const UserInfoAppEntry> applications);

}  // namespace tw
