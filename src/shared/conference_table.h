// The host's conference file (PCBOARD.DAT line 31 + ".@@@"): a 16-bit record
// size R at offset 0, then record n at 2 + n * R, conference 0 (the main
// board) first. The fields used here lie in the first 548 bytes of a record:
//
//     0 14 name, NUL-terminated            27 32 message base file name
//    14 u8 public conference               123 32 news file name
//    18 u8 every message private           156 .. upload directory path
//    19 u8 echoed to a network             358 .. bulletin list file name
//    20 i16 security level to join         482 .. directory list file name
//    22 i16 security level added
//
// The last three texts have no size of their own; each ends at its NUL or at
// the next field (the record's end for the last).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "platform/dos_path.h"

namespace tw {

inline constexpr size_t kConferenceRecordSize = 548;
inline constexpr size_t kConferenceWindow = 32;   // records read at once
inline constexpr int kReleaseConferences = -999;  // GetConference(-999) releases the file
// Record sizes above this are taken for a damaged file (the layout is 548).
inline constexpr size_t kMaxConferenceRecordSize = 8192;

inline constexpr size_t kConfNameOffset = 0;
inline constexpr size_t kConfNameField = 14;
inline constexpr size_t kConfPublicOffset = 14;
inline constexpr size_t kConfPrivateOffset = 18;
inline constexpr size_t kConfEchoOffset = 19;
inline constexpr size_t kConfJoinLevelOffset = 20;
inline constexpr size_t kConfAddedLevelOffset = 22;
inline constexpr size_t kConfMessageBaseOffset = 27;
inline constexpr size_t kConfMessageBaseField = 32;
inline constexpr size_t kConfNewsFileOffset = 123;
inline constexpr size_t kConfNewsFileField = 32;
inline constexpr size_t kConfUploadDirOffset = 156;
inline constexpr size_t kConfBulletinListOffset = 358;
inline constexpr size_t kConfDirectoryListOffset = 482;
inline constexpr size_t kConfUploadDirField = kConfBulletinListOffset - kConfUploadDirOffset;         // 202
inline constexpr size_t kConfBulletinListField = kConfDirectoryListOffset - kConfBulletinListOffset;  // 124
inline constexpr size_t kConfDirectoryListField = kConferenceRecordSize - kConfDirectoryListOffset;   // 66
static_assert(kConferenceRecordSize == 548);
static_assert(kConfNewsFileOffset + kConfNewsFileField <= kConfUploadDirOffset);

// A copy of one conference record (the first 548 bytes; bytes a shorter
// record lacks are zero).
class ConferenceInfo {
 public:
  ConferenceInfo() = default;
  explicit ConferenceInfo(std::span<const uint8_t> record);

  std::string Name() const;
  bool IsPublic() const { return bytes_[kConfPublicOffset] != 0; }
  bool PrivateMessages() const { return bytes_[kConfPrivateOffset] != 0; }
  bool Echo() const { return bytes_[kConfEchoOffset] != 0; }
  int16_t JoinLevel() const;
  int16_t AddedLevel() const;
  std::string MessageBase() const;
  std::string NewsFile() const;
  std::string UploadDir() const;
  std::string BulletinList() const;
  std::string DirectoryList() const;

  const std::array<uint8_t, kConferenceRecordSize>& bytes() const { return bytes_; }

 private:
  std::array<uint8_t, kConferenceRecordSize> bytes_{};
};

// The fields of a record to write (demo boards, tests).
struct ConferenceRecordFields {
  std::string name;  // up to 13 characters
  bool isPublic = false;
  bool privateMessages = false;
  bool echo = false;
  int16_t joinLevel = 0;
  int16_t addedLevel = 0;
  std::string messageBase;    // up to 31
  std::string newsFile;       // up to 31
  std::string uploadDir;      // up to 201
  std::string bulletinList;   // up to 123
  std::string directoryList;  // up to 65
};

std::array<uint8_t, kConferenceRecordSize> EncodeConferenceRecord(const ConferenceRecordFields& fields);
// A whole conference file: record size 548, then the records.
std::vector<uint8_t> EncodeConferenceFile(const std::vector<ConferenceRecordFields>& records);
bool WriteConferenceFile(const DosFileSystem& fs, const std::string& dosPath,
                         const std::vector<ConferenceRecordFields>& records);

// The accessor, owned by the caller. It keeps the file open and a window of
// 32 consecutive records: a request inside the window is served from memory,
// any other request reads the 32 records starting at it. Records the file
// does not have (past its end, or a missing or damaged file) read as zeros.
class ConferenceTable {
 public:
  // fs must outlive the table; fileName is PCBOARD.DAT line 31 with ".@@@".
  ConferenceTable(const DosFileSystem& fs, std::string fileName);

  // Conference n; kReleaseConferences releases the file and returns a zero record.
  ConferenceInfo GetConference(int n);
  // Frees the window and closes the file; the next request opens it again.
  void Release();

  // Valid after the first request since the last release.
  bool FileFound() const { return fileFound_; }
  size_t RecordSize() const { return recordSize_; }  // 0 when the file is missing or damaged
  // Window loads since construction (each is one read of the file).
  int WindowReads() const { return windowReads_; }

 private:
  void Open();

  const DosFileSystem& fs_;
  std::string fileName_;
  DosFile file_;
  bool open_ = false;  // false is the released state
  bool fileFound_ = false;
  size_t recordSize_ = 0;
  size_t windowStart_ = 0;
  bool windowValid_ = false;
  std::vector<uint8_t> window_;  // 32 * R bytes
  int windowReads_ = 0;
};

}  // namespace tw
