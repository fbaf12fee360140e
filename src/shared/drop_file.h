// PCBOARD.SYS, the host's drop file: the record of the current call. It is
// kept as its raw bytes so that everything the door does not touch goes back
// to the host unchanged; the accessors name the fields the door uses.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_path.h"
#include "shared/failure.h"

namespace tw {

inline constexpr size_t kDropFileSize = 142;

// Offsets and sizes in PCBOARD.SYS. Texts are blank-padded, not terminated.
namespace drop_field {
inline constexpr size_t kPrinter = 3;         // second character of "-1" / " 0"
inline constexpr size_t kPageBell = 5;        // second character of the flag
inline constexpr size_t kNextCaller = 8;      // sysop's next-caller flag
inline constexpr size_t kCallerGoneFrom = 9;  // bytes 9..127 blanked when the caller is gone
inline constexpr size_t kCallerGoneTo = 127;
inline constexpr size_t kErrorCorrected = 10;  // second character of the flag
inline constexpr size_t kGraphics = 11;        // 'Y' = colour
inline constexpr size_t kPortSpeed = 13, kPortSpeedSize = 5;
inline constexpr size_t kConnectSpeed = 18, kConnectSpeedSize = 5;
inline constexpr size_t kRecordNumber = 23;
inline constexpr size_t kFirstName = 25, kFirstNameSize = 15;
inline constexpr size_t kLogonMinute = 52;
inline constexpr size_t kMinutesUsed = 54;
inline constexpr size_t kLogonTime = 56, kLogonTimeSize = 5;
inline constexpr size_t kMinutesAllowed = 61;
inline constexpr size_t kDownloadAllowance = 63;
inline constexpr size_t kConferenceMinutes = 76;
inline constexpr size_t kCreditMinutes = 78;
inline constexpr size_t kFullName = 84, kFullNameSize = 25;
inline constexpr size_t kComPort = 125;
inline constexpr size_t kAnsi = 128;
}  // namespace drop_field
static_assert(drop_field::kAnsi < kDropFileSize);

class HostDropFile {
 public:
  std::array<uint8_t, kDropFileSize> bytes{};

  bool PrinterOn() const;
  bool PageBell() const;  // the sysop may be paged
  uint8_t NextCallerFlag() const;
  void SetNextCallerFlag(uint8_t flag);
  bool ErrorCorrected() const;
  bool Graphics() const;
  // Texts up to their first NUL, padding included.
  std::string PortSpeed() const;
  std::string ConnectSpeed() const;
  uint16_t RecordNumber() const;  // 1 = the sysop's record
  std::string FirstName() const;
  uint16_t LogonMinute() const;  // minute of the day
  int16_t MinutesUsed() const;   // negative
  std::string LogonTimeText() const;
  int16_t MinutesAllowed() const;
  int16_t DownloadAllowance() const;  // kilobytes
  int16_t ConferenceMinutes() const;
  int16_t CreditMinutes() const;
  void SetCreditMinutes(int16_t minutes);
  std::string FullName() const;
  char ComPort() const;  // '1', '2', ...
  bool AnsiTerminal() const;

  // For tools and tests that build drop files.
  void SetFlagText(size_t offset, bool on);                         // "-1" or " 0" at offset - 1
  void SetText(size_t offset, size_t size, std::string_view text);  // blank-padded
  void SetU16(size_t offset, uint16_t value);
  void SetByte(size_t offset, uint8_t value);
};

// Reads "PCBOARD.SYS" in the current directory; a short file leaves the missing bytes 0.
Status ReadHostDropFile(const DosFileSystem& fs, HostDropFile& out);

// Writes the record back as "<startDir>\PCBOARD.SYS" over the existing file
// (never created or truncated). False when the file cannot be opened or written.
bool WriteHostDropFile(const DosFileSystem& fs, const std::string& startDir, const HostDropFile& drop);

// Tells the host the caller is gone: bytes 9..127 blank, and byte 8 'X' when
// the host is to exit to DOS after the call.
void MarkCallerGone(HostDropFile& drop, bool hostExitsAfterCall);

// The start-up values of the call that come from the drop file.
struct CallParameters {
  std::string portSettings;   // "38400N81"; empty for a local call
  std::string connectSpeed;   // "2400E", "Local"
  std::string logonTime;      // "HH:MM"
  std::string firstName;      // trailing blanks removed
  uint16_t transferRate = 0;  // bytes per tenth of a minute
  int32_t maxMsgsPerConf = 0;
  int32_t maxMsgsPerPacket = 0;
  uint16_t speedClass = 0;  // 1..5
  bool local = false;
  bool ansi = false;  // graphics mode
  bool sysopCaller = false;
};

// A per-speed table of the configuration (the 300, 1200, 2400 and 9600-and-up
// columns) read for speed classes 2 to 5; a local call (class 1) has its own value.
int32_t SpeedColumnValue(const std::array<uint16_t, 4>& bySpeed, uint16_t speedClass, int32_t localValue);

// defaultMsgsPerConf/defaultMsgsPerPacket: the configuration's defaults for
// speed classes 2..5 (the 300, 1200, 2400 and 9600-and-up columns).
// userMsgsPerConf/userMsgsPerPacket: the caller's own limits, 0 = default.
CallParameters DeriveCallParameters(const HostDropFile& drop, const std::array<uint16_t, 4>& defaultMsgsPerConf,
                                    const std::array<uint16_t, 4>& defaultMsgsPerPacket, uint16_t userMsgsPerConf,
                                    uint16_t userMsgsPerPacket);

}  // namespace tw
