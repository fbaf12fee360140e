// USERS.SYS, the host's exchange file with the caller's data: header, user
// record, last-read pointers, conference bit fields, the door's own record
// (the TPA record) and one door flag byte per conference. Every part's size
// comes from the header; records are kept as raw bytes so that fields the
// door does not know go back unchanged, and every accessor is bounded by the
// size the file gave.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_path.h"
#include "shared/failure.h"

namespace tw {

// The door's application name in the header.
inline constexpr std::string_view kTpaName = "TARNWICK";

// ---------------------------------------------------------------- header

inline constexpr size_t kUserFileHeaderSize = 40;

namespace user_header_field {
inline constexpr size_t kHostVersion = 0;       // u16
inline constexpr size_t kRecordNumber = 2;      // i32
inline constexpr size_t kUserRecordSize = 6;    // u16
inline constexpr size_t kConferenceAreas = 8;   // u16
inline constexpr size_t kBitFieldCount = 10;    // u16
inline constexpr size_t kBitFieldSize = 12;     // u16
inline constexpr size_t kApplicationName = 14;  // 15 chars
inline constexpr size_t kApplicationNameSize = 15;
inline constexpr size_t kApplicationVersion = 29;         // u16
inline constexpr size_t kApplicationRecordSize = 31;      // u16
inline constexpr size_t kApplicationConfRecordSize = 33;  // u16
inline constexpr size_t kApplicationDataOffset = 35;      // i32
inline constexpr size_t kUpdated = 39;                    // u8
}  // namespace user_header_field
static_assert(user_header_field::kUpdated + 1 == kUserFileHeaderSize);

struct UserFileHeader {
  uint16_t hostVersion = 0;
  int32_t recordNumber = 0;
  uint16_t userRecordSize = 0;
  uint16_t conferenceAreas = 0;
  uint16_t bitFieldCount = 0;
  uint16_t bitFieldSize = 0;  // bytes per bit field; bit n is conference n
  std::array<uint8_t, user_header_field::kApplicationNameSize> applicationName{};  // as stored
  uint16_t applicationVersion = 0;
  uint16_t applicationRecordSize = 0;
  uint16_t applicationConfRecordSize = 0;
  int32_t applicationDataOffset = 0;
  uint8_t updated = 0;

  std::string ApplicationName() const;  // up to the first NUL
  void SetApplicationName(std::string_view name);

  static UserFileHeader Decode(const uint8_t* p);  // kUserFileHeaderSize bytes
  void Encode(uint8_t* p) const;
};

// ---------------------------------------------------------------- records

// Raw bytes with accessors that read 0 (or an empty text) and write nothing
// when the field does not lie wholly inside the record.
class BoundedRecord {
 public:
  std::vector<uint8_t> bytes;

  bool Fits(size_t offset, size_t size) const { return offset <= bytes.size() && size <= bytes.size() - offset; }
  uint8_t GetU8(size_t offset) const;
  uint16_t GetU16(size_t offset) const;
  int16_t GetI16(size_t offset) const { return static_cast<int16_t>(GetU16(offset)); }
  uint32_t GetU32(size_t offset) const;
  int32_t GetI32(size_t offset) const { return static_cast<int32_t>(GetU32(offset)); }
  // A text field up to its first NUL.
  std::string GetText(size_t offset, size_t size) const;
  void PutU8(size_t offset, uint8_t v);
  void PutU16(size_t offset, uint16_t v);
  void PutI16(size_t offset, int16_t v) { PutU16(offset, static_cast<uint16_t>(v)); }
  void PutU32(size_t offset, uint32_t v);
  void PutI32(size_t offset, int32_t v) { PutU32(offset, static_cast<uint32_t>(v)); }
  // Stored NUL-terminated, at most size - 1 characters, rest zeros.
  void PutText(size_t offset, size_t size, std::string_view text);
};

namespace user_field {
inline constexpr size_t kName = 0, kNameSize = 26;
inline constexpr size_t kCity = 26, kCitySize = 25;
inline constexpr size_t kBusinessPhone = 64, kPhoneSize = 14;
inline constexpr size_t kHomePhone = 78;
inline constexpr size_t kLastDateOn = 92;  // u16 day number
inline constexpr size_t kLastTimeOn = 94, kLastTimeOnSize = 6;
inline constexpr size_t kLastFileScanDate = 103;    // u16 DOS packed date
inline constexpr size_t kSecurityLevel = 105;       // i16
inline constexpr size_t kNumberOfCalls = 107;       // u16
inline constexpr size_t kPageLength = 109;          // u8
inline constexpr size_t kUploads = 110;             // u16
inline constexpr size_t kDownloads = 112;           // u16
inline constexpr size_t kBytesToday = 114;          // i32
inline constexpr size_t kMinutesToday = 180;        // i16
inline constexpr size_t kExpiryDate = 182;          // u16 day number
inline constexpr size_t kCurrentConference = 186;   // u16
inline constexpr size_t kTotalDownloadBytes = 188;  // i32
inline constexpr size_t kTotalUploadBytes = 192;    // i32
inline constexpr size_t kRecordNumber = 197;        // i32
inline constexpr size_t kMessagesRead = 210;        // i32
inline constexpr size_t kMessagesLeft = 214;        // i32
// A record this long holds every field the door uses.
inline constexpr size_t kUsedSize = 218;
}  // namespace user_field

// The caller's user record, as many bytes as the header says.
class HostUserRecord : public BoundedRecord {
 public:
  std::string Name() const;
  void SetName(std::string_view name);
  std::string City() const;
  void SetCity(std::string_view city);
  std::string BusinessPhone() const;
  void SetBusinessPhone(std::string_view phone);
  std::string HomePhone() const;
  void SetHomePhone(std::string_view phone);
  uint16_t LastDateOn() const;
  void SetLastDateOn(uint16_t dayNumber);
  std::string LastTimeOn() const;
  void SetLastTimeOn(std::string_view hhmm);
  uint16_t LastFileScanDate() const;
  void SetLastFileScanDate(uint16_t dosDate);
  int16_t SecurityLevel() const;
  void SetSecurityLevel(int16_t level);
  uint16_t NumberOfCalls() const;
  void SetNumberOfCalls(uint16_t calls);
  uint8_t PageLength() const;
  void SetPageLength(uint8_t lines);
  uint16_t Uploads() const;
  void SetUploads(uint16_t n);
  uint16_t Downloads() const;
  void SetDownloads(uint16_t n);
  int32_t BytesToday() const;
  void SetBytesToday(int32_t n);
  int16_t MinutesToday() const;
  void SetMinutesToday(int16_t n);
  uint16_t ExpiryDate() const;
  void SetExpiryDate(uint16_t dayNumber);
  uint16_t CurrentConference() const;
  void SetCurrentConference(uint16_t conf);
  int32_t TotalDownloadBytes() const;
  void SetTotalDownloadBytes(int32_t n);
  int32_t TotalUploadBytes() const;
  void SetTotalUploadBytes(int32_t n);
  int32_t RecordNumber() const;
  void SetRecordNumber(int32_t n);
  int32_t MessagesRead() const;
  void SetMessagesRead(int32_t n);
  int32_t MessagesLeft() const;
  void SetMessagesLeft(int32_t n);
};

namespace tpa_field {
inline constexpr size_t kLastPacketTime = 0;    // u32 seconds since 1970, local clock; 0 = never
inline constexpr size_t kPacketSizeLimit = 4;   // u16 kilobytes; 0 = unlimited
inline constexpr size_t kMsgsPerConf = 6;       // u16; 0 = speed default
inline constexpr size_t kMsgsPerPacket = 8;     // u16; 0 = speed default
inline constexpr size_t kDefaultProtocol = 10;  // char; 0 = none
inline constexpr size_t kPacketsReceived = 11;  // u16
inline constexpr size_t kRepliesSent = 13;      // u16
inline constexpr size_t kFlags = 17;            // u8
inline constexpr size_t kMoreFlags = 18;        // u8
}  // namespace tpa_field
inline constexpr size_t kUserTpaRecordSize = 20;
static_assert(tpa_field::kMoreFlags + 2 == kUserTpaRecordSize);

// The door's own record of the caller. A header that gives another size keeps
// that many bytes; only the fields inside them are used.
class UserTpaRecord : public BoundedRecord {
 public:
  // flags (offset 17)
  static constexpr uint8_t kOwnMessages = 0x01;
  static constexpr uint8_t kOfflinePackets = 0x02;  // shown by the manager only
  static constexpr uint8_t kCompressionMask = 0x0C;
  static constexpr uint8_t kExpert = 0x10;
  static constexpr uint8_t kUsedDoor = 0x20;
  static constexpr uint8_t kNetSysop = 0x40;
  static constexpr uint8_t kNewFilesScan = 0x80;
  // more flags (offset 18)
  static constexpr uint8_t kBulletinScan = 0x01;
  static constexpr uint8_t kEmptyPackets = 0x08;

  // Unsigned, so the time goes on counting past 2038.
  uint32_t LastPacketTime() const { return GetU32(tpa_field::kLastPacketTime); }
  void SetLastPacketTime(uint32_t t) { PutU32(tpa_field::kLastPacketTime, t); }
  uint16_t PacketSizeLimit() const { return GetU16(tpa_field::kPacketSizeLimit); }
  void SetPacketSizeLimit(uint16_t kb) { PutU16(tpa_field::kPacketSizeLimit, kb); }
  uint16_t MsgsPerConf() const { return GetU16(tpa_field::kMsgsPerConf); }
  void SetMsgsPerConf(uint16_t n) { PutU16(tpa_field::kMsgsPerConf, n); }
  uint16_t MsgsPerPacket() const { return GetU16(tpa_field::kMsgsPerPacket); }
  void SetMsgsPerPacket(uint16_t n) { PutU16(tpa_field::kMsgsPerPacket, n); }
  char DefaultProtocol() const { return static_cast<char>(GetU8(tpa_field::kDefaultProtocol)); }
  void SetDefaultProtocol(char letter) { PutU8(tpa_field::kDefaultProtocol, static_cast<uint8_t>(letter)); }
  uint16_t PacketsReceived() const { return GetU16(tpa_field::kPacketsReceived); }
  void SetPacketsReceived(uint16_t n) { PutU16(tpa_field::kPacketsReceived, n); }
  uint16_t RepliesSent() const { return GetU16(tpa_field::kRepliesSent); }
  void SetRepliesSent(uint16_t n) { PutU16(tpa_field::kRepliesSent, n); }
  uint8_t Flags() const { return GetU8(tpa_field::kFlags); }
  void SetFlags(uint8_t f) { PutU8(tpa_field::kFlags, f); }
  uint8_t MoreFlags() const { return GetU8(tpa_field::kMoreFlags); }
  void SetMoreFlags(uint8_t f) { PutU8(tpa_field::kMoreFlags, f); }

  // Compression method as an index 0..3 (methods 1..4).
  int CompressionMethod() const { return (Flags() & kCompressionMask) >> 2; }
  void SetCompressionMethod(int index);
  bool OwnMessages() const { return Flags() & kOwnMessages; }
  void SetOwnMessages(bool on) { SetFlag(kOwnMessages, on); }
  bool OfflinePackets() const { return Flags() & kOfflinePackets; }
  void SetOfflinePackets(bool on) { SetFlag(kOfflinePackets, on); }
  bool Expert() const { return Flags() & kExpert; }
  void SetExpert(bool on) { SetFlag(kExpert, on); }
  bool UsedDoor() const { return Flags() & kUsedDoor; }
  void SetUsedDoor(bool on) { SetFlag(kUsedDoor, on); }
  bool NetSysop() const { return Flags() & kNetSysop; }
  void SetNetSysop(bool on) { SetFlag(kNetSysop, on); }
  bool NewFilesScan() const { return Flags() & kNewFilesScan; }
  void SetNewFilesScan(bool on) { SetFlag(kNewFilesScan, on); }
  bool BulletinScan() const { return MoreFlags() & kBulletinScan; }
  void SetBulletinScan(bool on) { SetMoreFlag(kBulletinScan, on); }
  bool EmptyPackets() const { return MoreFlags() & kEmptyPackets; }
  void SetEmptyPackets(bool on) { SetMoreFlag(kEmptyPackets, on); }

 private:
  void SetFlag(uint8_t bit, bool on) { SetFlags(on ? Flags() | bit : Flags() & ~bit); }
  void SetMoreFlag(uint8_t bit, bool on) { SetMoreFlags(on ? MoreFlags() | bit : MoreFlags() & ~bit); }
};

// The door's flag byte per conference.
inline constexpr uint8_t kConfSelected = 0x01;   // S
inline constexpr uint8_t kConfOnlyToYou = 0x02;  // Y, with S
inline constexpr uint8_t kConfToAll = 0x04;      // A, with S and Y
inline constexpr uint8_t kConfPriority = 0x08;   // P

// The letters of a conference's flag byte, in the order S, Y, A, P ("" for none).
std::string ConferenceFlagLetters(uint8_t flags);
// The flag byte of the letters S, Y, A, P in any case and order (blanks and
// "-" stand for nothing): S sets 0x01, Y 0x01+0x02, A 0x01+0x02+0x04, and P
// 0x08 when 0x01 is set by the others. Empty when a character is none of these.
std::optional<uint8_t> ConferenceFlagsFromLetters(std::string_view letters);

// ---------------------------------------------------------------- the whole file

// The door's four working bit fields, one bit per conference.
enum class WorkField : int {
  kUsable = 0,        // the caller may use the conference (filled at start-up)
  kScanned = 1,       // scanned into the packet being built
  kDelivered = 2,     // its mail was downloaded earlier in this call
  kFilesScanned = 3,  // its new files and bulletins went into a packet of this call
};

// The host's conference bit fields that the door reads.
enum class HostField : int {
  kRegistered = 0,       // registered in the conference
  kExpelled = 1,         // locked out of it, unless also registered
  kScan = 2,             // in the host's own message scan (not read by the door)
  kConferenceSysop = 3,  // a sysop of the conference
};

// USERS.SYS in memory. Indexes outside the tables (conferences beyond the
// pointers, bits beyond a bit field, fields that do not exist) read as clear
// or 0 and write nothing, so a board whose counts disagree still works.
class HostUserData {
 public:
  static constexpr int kWorkFieldCount = 4;
  static constexpr size_t kPaddedNameLength = 25;

  UserFileHeader header;
  HostUserRecord user;
  std::vector<int32_t> pointers;  // last-read message number per conference area
  // The door's own bit fields, bitFieldSize bytes each: zero at the start,
  // kept across re-reads, never written to the file.
  std::array<std::vector<uint8_t>, kWorkFieldCount> workFields;
  std::vector<uint8_t> hostBitFields;  // bitFieldCount x bitFieldSize, as in the file
  UserTpaRecord tpa;
  // conferenceAreas records of applicationConfRecordSize bytes; the first
  // byte of each is the conference's flag byte.
  std::vector<uint8_t> conferenceRecords;
  std::string paddedName;         // the caller's name blank-padded to 25 characters
  uint16_t lastFileScanDate = 0;  // as read, for the new-files scan

  // Sizes every part to the header (contents kept, new bytes 0). Tools set
  // the header and call this before filling a file to write.
  void ShapeFromHeader();

  bool WorkBit(WorkField field, int conf) const;
  void SetWorkBit(WorkField field, int conf);
  void ClearWorkBit(WorkField field, int conf);
  void ClearWorkField(WorkField field);
  // Working field into ORs the working field from, byte by byte.
  void OrWorkField(WorkField from, WorkField into);
  // Working field into ORs the host's bit field, byte by byte.
  void OrHostFieldIntoWorkField(HostField hostField, WorkField into);
  bool HostBit(HostField field, int conf) const;
  void SetHostBit(HostField field, int conf, bool on);
  uint8_t ConferenceFlags(int conf) const;
  void SetConferenceFlags(int conf, uint8_t flags);
  int32_t Pointer(int conf) const;
  void SetPointer(int conf, int32_t messageNumber);

 private:
  uint8_t* HostFieldByte(HostField field, int conf);
  const uint8_t* HostFieldByte(HostField field, int conf) const;
  std::vector<uint8_t>* Work(WorkField field);
  const std::vector<uint8_t>* Work(WorkField field) const;
};

// Parts larger than this in total are not a caller's data but a broken header.
inline constexpr uint64_t kMaxUserFileDataSize = 16u << 20;

// Reads "<startDir>\USERS.SYS". The working bit fields are kept; on failure
// the data is left as it was.
Status ReadUserFile(const DosFileSystem& fs, const std::string& startDir, HostUserData& data);

// Marks the caller as having used the door, sets the header's updated byte
// and writes every part over "<startDir>\USERS.SYS" (never created). The
// failure's text is for the log; the door ends without showing it.
Status WriteUserFile(const DosFileSystem& fs, const std::string& startDir, HostUserData& data);

// The file's bytes: every part at the size its header gives (cut or padded with 0).
std::vector<uint8_t> EncodeUserFile(const HostUserData& data);

// Tools and tests: writes a whole USERS.SYS at dosPath, created or emptied,
// exactly as the data holds it. False when it cannot be written.
bool CreateUserFile(const DosFileSystem& fs, std::string_view dosPath, const HostUserData& data);

}  // namespace tw
