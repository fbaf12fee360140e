// The host's 128-byte message header. The record is kept as raw bytes so that
// whatever the door does not touch survives a read and write back unchanged;
// texts are blank-padded and not terminated.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

inline constexpr size_t kMessageRecordSize = 128;

// Offsets of the header fields.
namespace msghdr {
inline constexpr size_t kStatus = 0;         // char
inline constexpr size_t kNumber = 1;         // MBF
inline constexpr size_t kReplyTo = 5;        // MBF, 0 = none
inline constexpr size_t kBlockCount = 9;     // u8: records of the message, header included
inline constexpr size_t kDate = 10;          // 8 chars "mm-dd-yy"
inline constexpr size_t kTime = 18;          // 5 chars "hh:mm"
inline constexpr size_t kTo = 23;            // 25 chars
inline constexpr size_t kReceivedDate = 48;  // MBF yymmdd
inline constexpr size_t kReceivedTime = 52;  // 5 chars "hh:mm"
inline constexpr size_t kUnused57 = 57;      // 1 byte
inline constexpr size_t kFrom = 58;          // 25 chars
inline constexpr size_t kSubject = 83;       // 25 chars
inline constexpr size_t kPassword = 108;     // 10 chars
inline constexpr size_t kNetworkTag = 118;   // u16
inline constexpr size_t kActiveFlag = 120;   // u8
inline constexpr size_t kEcho = 121;         // 'E' = echo message
inline constexpr size_t kReserved = 122;     // 6 bytes
inline constexpr size_t kDateSize = 8, kTimeSize = 5, kNameSize = 25, kPasswordSize = 10, kReservedSize = 6;
static_assert(kTime == kDate + kDateSize && kTo == kTime + kTimeSize && kReceivedDate == kTo + kNameSize);
static_assert(kReceivedTime + kTimeSize == kUnused57 && kFrom == kUnused57 + 1 && kSubject == kFrom + kNameSize);
static_assert(kPassword == kSubject + kNameSize && kNetworkTag == kPassword + kPasswordSize);
static_assert(kReserved + kReservedSize == kMessageRecordSize);
}  // namespace msghdr

// Active flag values.
inline constexpr uint8_t kMessageActive = 0xE1;
inline constexpr uint8_t kMessageKilled = 0xE2;

struct MessageHeader {
  std::array<uint8_t, kMessageRecordSize> bytes{};

  char status() const { return static_cast<char>(bytes[msghdr::kStatus]); }
  int32_t number() const;
  int32_t replyTo() const;
  // Unsigned: messages of 128 to 255 records are as valid as shorter ones.
  uint8_t blockCount() const { return bytes[msghdr::kBlockCount]; }
  std::string date() const { return Text(msghdr::kDate, msghdr::kDateSize); }
  std::string time() const { return Text(msghdr::kTime, msghdr::kTimeSize); }
  std::string to() const { return Text(msghdr::kTo, msghdr::kNameSize); }
  int32_t receivedDate() const;  // yymmdd
  std::string receivedTime() const { return Text(msghdr::kReceivedTime, msghdr::kTimeSize); }
  std::string from() const { return Text(msghdr::kFrom, msghdr::kNameSize); }
  std::string subject() const { return Text(msghdr::kSubject, msghdr::kNameSize); }
  std::string password() const { return Text(msghdr::kPassword, msghdr::kPasswordSize); }
  uint16_t networkTag() const;
  uint8_t activeFlag() const { return bytes[msghdr::kActiveFlag]; }
  char echo() const { return static_cast<char>(bytes[msghdr::kEcho]); }
  bool IsEcho() const { return echo() == 'E'; }
  const uint8_t* reserved() const { return bytes.data() + msghdr::kReserved; }

  // Texts are stored blank-padded and cut to their fields.
  void SetStatus(char c) { bytes[msghdr::kStatus] = static_cast<uint8_t>(c); }
  void SetNumber(int32_t n);
  void SetReplyTo(int32_t n);
  void SetBlockCount(uint8_t n) { bytes[msghdr::kBlockCount] = n; }
  void SetDate(std::string_view s) { PutText(msghdr::kDate, msghdr::kDateSize, s); }
  void SetTime(std::string_view s) { PutText(msghdr::kTime, msghdr::kTimeSize, s); }
  void SetTo(std::string_view s) { PutText(msghdr::kTo, msghdr::kNameSize, s); }
  void SetReceivedDate(int32_t yymmdd);
  void SetReceivedTime(std::string_view s) { PutText(msghdr::kReceivedTime, msghdr::kTimeSize, s); }
  void SetFrom(std::string_view s) { PutText(msghdr::kFrom, msghdr::kNameSize, s); }
  void SetSubject(std::string_view s) { PutText(msghdr::kSubject, msghdr::kNameSize, s); }
  void SetPassword(std::string_view s) { PutText(msghdr::kPassword, msghdr::kPasswordSize, s); }
  void SetNetworkTag(uint16_t tag);
  void SetActiveFlag(uint8_t f) { bytes[msghdr::kActiveFlag] = f; }
  void SetEcho(bool echo) { bytes[msghdr::kEcho] = echo ? 'E' : ' '; }

  // A header of 128 blanks, the start of every header the programs build.
  static MessageHeader Blank();

 private:
  std::string Text(size_t offset, size_t size) const;
  void PutText(size_t offset, size_t size, std::string_view s);
};

// The status a message gets when its addressee takes it: ' ' -> '-',
// '*' -> '+', '~' -> '`', '#' -> '$', '%' -> '^'; any other is unchanged.
char ReceivedForm(char status);
// The other way: the unreceived status of one of the five above or of its
// received form; none for a byte that is no status of the host's.
std::optional<char> UnreceivedForm(char status);

}  // namespace tw
