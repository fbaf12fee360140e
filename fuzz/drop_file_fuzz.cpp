// PCBOARD.SYS of any length and content: reading, the call parameters with
// fuzzed defaults and caller limits, and the write-back, which must put the
// 142 bytes (blanked when the caller is gone) over the file and nothing else.
//
// Input: 4 x u16 default messages per conference, 4 x u16 per packet, u16 the
// caller's own per conference, u16 per packet, u8 bit 0 the host exits after
// the call, then PCBOARD.SYS.

#include <array>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "shared/drop_file.h"

namespace {

using tw::HostDropFile;
using tw::kDropFileSize;

bool HasNoTrailingBlank(const std::string& s) { return s.empty() || s.back() != ' '; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::fuzz::ScratchBoard& board = tw::fuzz::ScratchBoard::Get();
  tw::fuzz::Input in(data, size);
  std::array<uint16_t, 4> perConf{}, perPacket{};
  for (uint16_t& v : perConf) v = in.U16();
  for (uint16_t& v : perPacket) v = in.U16();
  const uint16_t userPerConf = in.U16();
  const uint16_t userPerPacket = in.U16();
  const bool hostExits = in.Bool();
  const std::string stored = in.Rest();
  board.Write("PCBOARD.SYS", stored);

  HostDropFile drop;
  drop.bytes.fill(0xAA);  // stale bytes must not survive a short file
  TW_FUZZ_CHECK(tw::ReadHostDropFile(board.fs(), drop).ok());
  for (size_t i = 0; i < kDropFileSize; ++i) {
    TW_FUZZ_CHECK(drop.bytes[i] == (i < stored.size() ? static_cast<uint8_t>(stored[i]) : 0));
  }

  tw::CallParameters p = tw::DeriveCallParameters(drop, perConf, perPacket, userPerConf, userPerPacket);
  TW_FUZZ_CHECK(p.speedClass >= 1 && p.speedClass <= 5);
  static constexpr uint16_t kRates[] = {1, 165, 660, 1320, 6600};
  TW_FUZZ_CHECK(p.transferRate == kRates[p.speedClass - 1]);
  TW_FUZZ_CHECK(p.firstName.size() <= tw::drop_field::kFirstNameSize && HasNoTrailingBlank(p.firstName));
  TW_FUZZ_CHECK(p.logonTime.size() <= tw::drop_field::kLogonTimeSize);
  TW_FUZZ_CHECK(p.connectSpeed.size() <= tw::drop_field::kConnectSpeedSize + 1);
  if (p.local) {
    TW_FUZZ_CHECK(p.speedClass == 1 && p.portSettings.empty());
  } else {
    TW_FUZZ_CHECK(p.portSettings.size() >= 3 && p.portSettings.compare(p.portSettings.size() - 3, 3, "N81") == 0);
  }
  const size_t column = p.speedClass >= 2 ? p.speedClass - 2u : 0;
  TW_FUZZ_CHECK(p.maxMsgsPerConf == (userPerConf ? userPerConf : p.speedClass == 1 ? 200 : perConf[column]));
  TW_FUZZ_CHECK(p.maxMsgsPerPacket == (userPerPacket ? userPerPacket : p.speedClass == 1 ? 32767 : perPacket[column]));
  TW_FUZZ_CHECK(p.sysopCaller == (drop.RecordNumber() == 1));

  // Every accessor stays inside the record.
  (void)drop.PrinterOn();
  (void)drop.PageBell();
  (void)drop.LogonMinute();
  (void)drop.MinutesUsed();
  (void)drop.MinutesAllowed();
  (void)drop.DownloadAllowance();
  (void)drop.ConferenceMinutes();
  TW_FUZZ_CHECK(drop.FullName().size() <= tw::drop_field::kFullNameSize);
  (void)drop.ComPort();
  (void)drop.AnsiTerminal();
  drop.SetCreditMinutes(static_cast<int16_t>(drop.CreditMinutes() + 5));

  // Written back over the file, never truncating it.
  TW_FUZZ_CHECK(tw::WriteHostDropFile(board.fs(), tw::fuzz::ScratchBoard::kNodeDir, drop));
  tw::MarkCallerGone(drop, hostExits);
  for (size_t i = tw::drop_field::kCallerGoneFrom; i <= tw::drop_field::kCallerGoneTo; ++i) {
    TW_FUZZ_CHECK(drop.bytes[i] == ' ');
  }
  if (hostExits) TW_FUZZ_CHECK(drop.NextCallerFlag() == 'X');
  TW_FUZZ_CHECK(tw::WriteHostDropFile(board.fs(), tw::fuzz::ScratchBoard::kNodeDir, drop));
  const std::string after = board.Read("PCBOARD.SYS");
  TW_FUZZ_CHECK(after.size() == std::max(stored.size(), kDropFileSize));
  TW_FUZZ_CHECK(std::memcmp(after.data(), drop.bytes.data(), kDropFileSize) == 0);
  TW_FUZZ_CHECK(after.compare(kDropFileSize, std::string::npos, stored, std::min(stored.size(), kDropFileSize)) == 0);

  // No file, no drop file: the failure, and no file is made by the write-back.
  board.Remove("PCBOARD.SYS");
  TW_FUZZ_CHECK(!tw::ReadHostDropFile(board.fs(), drop).ok());
  TW_FUZZ_CHECK(!tw::WriteHostDropFile(board.fs(), tw::fuzz::ScratchBoard::kNodeDir, drop));
  TW_FUZZ_CHECK(board.Read("PCBOARD.SYS").empty());
  return 0;
}
