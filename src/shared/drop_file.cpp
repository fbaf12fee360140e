/*
 * Holds the caller's drop file record as raw bytes and gives typed access to the fields in it.
 * ReadHostDropFile fills the record, the accessors decode fields from it on demand, and
 * DeriveCallParameters turns them, with the configured defaults and the caller's own limits, into
 * the start-up values of the call. Setters and MarkCallerGone change the same bytes in place, and
 * WriteHostDropFile puts the whole record back.
 */
#include "shared/drop_file.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_file.h"
#include "platform/text.h"
#include "shared/le.h"

namespace tw {

namespace df = drop_field;

// Bit 0 tells the digits apart: '1' is 0x31 and '0' is 0x30. A blank (0x20) or a zero byte left by
// a short file also reads as off.
bool HostDropFile::PrinterOn() const { return bytes[df::kPrinter] & 1; }
bool HostDropFile::PageBell() const { return bytes[df::kPageBell] & 1; }
uint8_t HostDropFile::NextCallerFlag() const { return bytes[df::kNextCaller]; }
void HostDropFile::SetNextCallerFlag(uint8_t flag) { bytes[df::kNextCaller] = flag; }
bool HostDropFile::ErrorCorrected() const { return bytes[df::kErrorCorrected] & 1; }
bool HostDropFile::Graphics() const { return bytes[df::kGraphics] == 'Y'; }
std::string HostDropFile::PortSpeed() const { return le::CString(&bytes[df::kPortSpeed], df::kPortSpeedSize); }
std::string HostDropFile::ConnectSpeed() const { return le::CString(&bytes[df::kConnectSpeed], df::kConnectSpeedSize); }
uint16_t HostDropFile::RecordNumber() const { return le::U16(&bytes[df::kRecordNumber]); }
std::string HostDropFile::FirstName() const { return le::CString(&bytes[df::kFirstName], df::kFirstNameSize); }
uint16_t HostDropFile::LogonMinute() const { return le::U16(&bytes[df::kLogonMinute]); }
int16_t HostDropFile::MinutesUsed() const { return le::I16(&bytes[df::kMinutesUsed]); }
std::string HostDropFile::LogonTimeText() const { return le::CString(&bytes[df::kLogonTime], df::kLogonTimeSize); }
int16_t HostDropFile::MinutesAllowed() const { return le::I16(&bytes[df::kMinutesAllowed]); }
int16_t HostDropFile::DownloadAllowance() const { return le::I16(&bytes[df::kDownloadAllowance]); }
int16_t HostDropFile::ConferenceMinutes() const { return le::I16(&bytes[df::kConferenceMinutes]); }
int16_t HostDropFile::CreditMinutes() const { return le::I16(&bytes[df::kCreditMinutes]); }
void HostDropFile::SetCreditMinutes(int16_t minutes) { le::PutI16(&bytes[df::kCreditMinutes], minutes); }
std::string HostDropFile::FullName() const { return le::CString(&bytes[df::kFullName], df::kFullNameSize); }
char HostDropFile::ComPort() const { return static_cast<char>(bytes[df::kComPort]); }
bool HostDropFile::AnsiTerminal() const { return bytes[df::kAnsi] != 0; }

// The offset is that of the digit, and the sign goes one byte before it, so offset 0 is refused.
// Offset 3 writes bytes 2 and 3.
void HostDropFile::SetFlagText(size_t offset, bool on) {
  if (offset < 1 || offset >= kDropFileSize) return;
  bytes[offset - 1] = on ? '-' : ' ';
  bytes[offset] = on ? '1' : '0';
}
void HostDropFile::SetText(size_t offset, size_t size, std::string_view text) {
  // Testing the offset first keeps the subtraction from wrapping. Offset 140 with size 3 is
  // refused, as only 2 bytes remain.
  if (offset > kDropFileSize || size > kDropFileSize - offset) return;
  le::PutChars(&bytes[offset], size, text);
}
void HostDropFile::SetU16(size_t offset, uint16_t value) {
  if (offset + 2 <= kDropFileSize) le::PutU16(&bytes[offset], value);
}
void HostDropFile::SetByte(size_t offset, uint8_t value) {
  if (offset < kDropFileSize) bytes[offset] = value;
}

Status ReadHostDropFile(const DosFileSystem& fs, HostDropFile& out) {
  DosFile file = DosFile::Open(fs, "PCBOARD.SYS", kOpenRead);
  if (!file) return Failure{"Error Opening PCBOARD.SYS...\nReturning to BBS...\n\n", kExitFatal};
  out.bytes.fill(0);
  file.ReadFully(out.bytes.data(), out.bytes.size());
  return Status::Ok();
}

bool WriteHostDropFile(const DosFileSystem& fs, const std::string& startDir, const HostDropFile& drop) {
  DosFile file = DosFile::Open(fs, startDir + "\\PCBOARD.SYS", kOpenReadWrite);
  if (!file || !file.Seek(0)) return false;
  // A partial write counts as failure too, though some bytes may already have been replaced.
  return file.Write(drop.bytes.data(), drop.bytes.size()) == static_cast<int64_t>(drop.bytes.size());
}

void MarkCallerGone(HostDropFile& drop, bool hostExitsAfterCall) {
  // Both ends are included, hence the + 1: 127 - 9 + 1 = 119 bytes. Names, speeds and the binary
  // minute counts are lost, so read them before this call; a blanked 16-bit field then reads
  // 0x2020.
  std::memset(&drop.bytes[df::kCallerGoneFrom], ' ', df::kCallerGoneTo - df::kCallerGoneFrom + 1);
  if (hostExitsAfterCall) drop.bytes[df::kNextCaller] = 'X';
}

CallParameters DeriveCallParameters(const HostDropFile& drop, const std::array<uint16_t, 4>& defaultMsgsPerConf,
                                    const std::array<uint16_t, 4>& defaultMsgsPerPacket, uint16_t userMsgsPerConf,
                                    uint16_t userMsgsPerPacket) {
  CallParameters p;
  p.ansi = drop.Graphics();
  p.sysopCaller = drop.RecordNumber() == 1;
  p.firstName = TrimTrailingBlanks(drop.FirstName());
  p.logonTime = drop.LogonTimeText();
  p.connectSpeed = TrimTrailingBlanks(drop.ConnectSpeed());

  unsigned long speed = 0;
  if (!p.connectSpeed.empty() && p.connectSpeed[0] == 'L') {
    p.local = true;
  } else {
    // The field holds at most five digits, so the value cannot overflow.
    const int v = ReadClampedSigned(p.connectSpeed).value_or(0);
    // Text without a readable number, or a negative one, gives speed 0 and so class 1, though
    // local stays false.
    speed = v > 0 ? static_cast<unsigned long>(v) : 0;
    p.portSettings = TrimTrailingBlanks(drop.PortSpeed()) + "N81";
    // Added only after the number has been read, so "2400" gives speed 2400 and then becomes
    // "2400E".
    if (drop.ErrorCorrected()) p.connectSpeed += "E";
  }

  // Each threshold reached overrides the one before.
  struct SpeedStep {
    unsigned long from;
    uint16_t speedClass;
    uint16_t rate;
  };
  // Must stay in ascending order, since the last match wins. Speed 2400 passes four steps and ends
  // with class 4 and rate 1320; the step from 0 matches every speed, so a class is always set.
  static constexpr SpeedStep kSteps[] = {{0, 1, 1}, {300, 2, 165}, {1200, 3, 660}, {2400, 4, 1320}, {9600, 5, 6600}};
  for (const SpeedStep& step : kSteps) {
    if (speed >= step.from) {
      p.speedClass = step.speedClass;
      p.transferRate = step.rate;
    }
  }

  p.maxMsgsPerConf = userMsgsPerConf != 0 ? userMsgsPerConf : SpeedColumnValue(defaultMsgsPerConf, p.speedClass, 200);
  p.maxMsgsPerPacket =
      userMsgsPerPacket != 0 ? userMsgsPerPacket : SpeedColumnValue(defaultMsgsPerPacket, p.speedClass, 32767);
  return p;
}

int32_t SpeedColumnValue(const std::array<uint16_t, 4>& bySpeed, uint16_t speedClass, int32_t localValue) {
  // Without this exit, class 1 would wrap in the unsigned subtraction below and get the last
  // column.
  if (speedClass <= 1) return localValue;
  // Class 2 reads column 0 and class 5 column 3; higher classes stay on the last column.
  return bySpeed[std::min<size_t>(speedClass - 2u, bySpeed.size() - 1)];
}

}  // namespace tw
