#include "door/commands/options_editor.h"

#include <optional>
#include <string>
#include <vector>

#include "door/call/caller_records.h"
#include "door/call/door_call.h"
#include "door/call/line_input.h"
#include "door/call/output.h"
#include "door/download/packet_scan.h"
#include "shared/format.h"

namespace tw {

namespace {

constexpr int kFirstOptionRow = 3;
constexpr int kValueColumn = 33;
constexpr int kAnswerRow = 16;  // explanations and questions start here
constexpr int kLastPromptRow = 22;

const char kNumberPrompt[] = "@X0E(@X0C#@X0E) of Messages or (@X0CEnter@X0E) alone to leave unchanged: ";
const char kYesNoPrompt[] = "@X0E(@X0CY@X0E)es, (@X0CN@X0E)o, or (@X0CEnter@X0E) alone for no Change: ";

// A number answer: its leading digits, when it begins with one and the
// value fits the 16 bits it is stored in.
std::optional<uint16_t> NumberAnswer(const std::string& answer) {
  std::optional<uint32_t> n = LeadingNumber(answer, UINT16_MAX + 1u);
  if (!n || *n > UINT16_MAX) return std::nullopt;
  return static_cast<uint16_t>(*n);
}

std::string SizeValue(uint16_t kb, const char* format) { return kb == 0 ? "Unlimited" : Format(format, kb); }
std::string LimitValue(uint16_t n, const char* fallback) { return n == 0 ? fallback : Format("%-12d", n); }
const char* YesNo(bool on, const char* no) { return on ? "Yes" : no; }

// Option n's line of the list, from the line feed before it to the text colour after it.
std::string OptionLine(DoorCall& call, int n, const SpeedLimits& limits) {
  const UserTpaRecord& tpa = call.user.tpa;
  std::string line;
  switch (n) {
    case 1:
      line = "\n1. Max Size of MESSAGES.DAT   : @X0A" + SizeValue(tpa.PacketSizeLimit(), "%d K");
      break;
    case 2:
      line = "\n2. Max Messages/Conference    : @X0A" + LimitValue(tpa.MsgsPerConf(), "Default     ") +
             Format("@X07Default= %-5d for your Baud Rate.", static_cast<int>(limits.defaultPerConf));
      break;
    case 3:
      line = "\n3. Max Messages/Packet        : @X0A" + LimitValue(tpa.MsgsPerPacket(), "Default     ") +
             Format("@X07Default= %-5d for your Baud Rate.", static_cast<int>(limits.defaultPerPacket));
      break;
    case 4:
      line = std::string("\n4. Receive Messages YOU Posted: @X0A") + YesNo(tpa.OwnMessages(), "No");
      break;
    case 5:
      line = std::string("\n5. Receive Pkts with No Msgs  : @X0A") + YesNo(tpa.EmptyPackets(), "No");
      break;
  }
  return line + call.host.textColour;
}

void ListOptions(DoorCall& call, const SpeedLimits& limits) {
  ClearPage(call);
  PrintText(call, "@X0F                          Write Tarnwick Options\n");
  PrintTextColour(call);
  for (int n = 1; n <= 5; ++n) PrintText(call, OptionLine(call, n, limits));
}

// After an answer: the value rewritten in place on an ANSI terminal; on
// others the whole line again, when the answer changed it.
void ShowChange(DoorCall& call, int n, const SpeedLimits& limits, const std::vector<uint8_t>& before) {
  if (!call.drop.AnsiTerminal()) {
    if (call.user.tpa.bytes != before) PrintText(call, OptionLine(call, n, limits));
    return;
  }
  const UserTpaRecord& tpa = call.user.tpa;
  std::string value;
  switch (n) {
    case 1:
      value = SizeValue(tpa.PacketSizeLimit(), "%d K       ");
      break;
    case 2:
      value = LimitValue(tpa.MsgsPerConf(), "Default");
      break;
    case 3:
      value = LimitValue(tpa.MsgsPerPacket(), "Default");
      break;
    case 4:
      value = YesNo(tpa.OwnMessages(), "No ");
      break;
    case 5:
      value = YesNo(tpa.EmptyPackets(), "No ");
      break;
  }
  PrintFormat(call, "\x1b[%d;%dH@X0A", kFirstOptionRow + n - 1, kValueColumn);
  PrintText(call, value);
  PrintTextColour(call);
}

void PacketSizeOption(DoorCall& call, const SpeedLimits& limits) {
  PrintText(call, "This option will allow you to limit the size of your packet\n");
  PrintText(call, "by setting a Maximum size of the MESSAGES.DAT file.\n");
  PrintText(call, "Input is in K-Bytes and '0' will set 'Unlimited' size.\n\n");
  PrintText(call, "@X0E(@X0C#@X0E) K-Bytes or (@X0CEnter@X0E) alone for no change: ");
  std::optional<uint16_t> n = NumberAnswer(ReadLine(call, 5));
  if (!n) return;
  const std::vector<uint8_t> before = call.user.tpa.bytes;
  call.user.tpa.SetPacketSizeLimit(*n);
  ShowChange(call, 1, limits, before);
}

// Options 2 and 3: the caller's own limit, and the one the call uses from now on.
void MessageLimitOption(DoorCall& call, int option, const SpeedLimits& limits) {
  const bool perConf = option == 2;
  const int32_t fallback = perConf ? limits.defaultPerConf : limits.defaultPerPacket;
  const int32_t maximum = perConf ? limits.maxPerConf : limits.maxPerPacket;
  PrintText(call, "This option will adjust the Maximum number of Messages you receive in\n");
  PrintText(call, perConf ? "each conference.  '0' will enable the 'Default' number of Messages.\n\n"
                          : "each Packet.  '0' will enable the 'Default' number of Messages.\n\n");
  PrintFormat(call, "Default: @X0A%d\n%sMaximum: @X0A%d\n\n", static_cast<int>(fallback), call.host.textColour.c_str(),
              static_cast<int>(maximum));
  PrintText(call, kNumberPrompt);
  std::optional<uint16_t> n = NumberAnswer(ReadLine(call, 5));
  if (!n || *n > maximum) return;
  UserTpaRecord& tpa = call.user.tpa;
  const std::vector<uint8_t> before = tpa.bytes;
  CallParameters& p = call.state.params;
  if (perConf) {
    tpa.SetMsgsPerConf(*n);
    p.maxMsgsPerConf = *n != 0 ? *n : fallback;
  } else {
    tpa.SetMsgsPerPacket(*n);
    p.maxMsgsPerPacket = *n != 0 ? *n : fallback;
  }
  ShowChange(call, option, limits, before);
}

// Options 4 and 5: a yes-or-no flag.
void FlagOption(DoorCall& call, int option, const SpeedLimits& limits) {
  if (option == 4) {
    PrintText(call, "This option will cause Tarnwick to send messages you have uploaded\n");
    PrintText(call, "into the system back to you in your QWK packet.\n\n");
  } else {
    PrintText(call, "This option will cause Tarnwick to send you packets that do not have\n");
    PrintText(call, "any messages.  This will allow you to pick up newfiles and bulletins\n");
    PrintText(call, "even if you have no messages to download.\n\n");
  }
  PrintText(call, kYesNoPrompt);
  std::string answer = ReadLine(call, 1);
  char k = answer.empty() ? '\0' : answer[0];
  UserTpaRecord& tpa = call.user.tpa;
  const std::vector<uint8_t> before = tpa.bytes;
  if (k == 'Y' || k == 'y' || k == 'N' || k == 'n') {
    const bool on = k == 'Y' || k == 'y';
    if (option == 4) {
      tpa.SetOwnMessages(on);
    } else {
      tpa.SetEmptyPackets(on);
    }
  }
  ShowChange(call, option, limits, before);
}

}  // namespace

SpeedLimits LimitsForSpeed(const DoorCall& call) {
  const GeneralConfig& g = call.config.general;
  const uint16_t speed = call.state.params.speedClass;
  return {SpeedColumnValue(g.defaultMsgsPerConf, speed, 200), SpeedColumnValue(g.defaultMsgsPerPacket, speed, 32767),
          SpeedColumnValue(g.maxMsgsPerConf, speed, 32767), SpeedColumnValue(g.maxMsgsPerPacket, speed, 32767)};
}

void EditOptions(DoorCall& call) {
  const bool ansiTerminal = call.drop.AnsiTerminal();
  const SpeedLimits limits = LimitsForSpeed(call);
  const std::vector<uint8_t> before = call.user.tpa.bytes;
  ListOptions(call, limits);
  for (;;) {
    if (ansiTerminal) {
      for (int row = kLastPromptRow; row >= kAnswerRow; --row) PrintFormat(call, "\x1b[%d;0H\x1b[K", row);
    } else {
      PrintText(call, "\n\n");
    }
    PrintText(call, "@X0E(@X0C#@X0E) to Change, (@X0CR@X0E)e-List Options, or (@X0CEnter@X0E) alone to Exit: ");
    PrintTextColour(call);
    std::string answer = ReadLine(call, 1);
    char k = answer.empty() ? '\0' : answer[0];
    if (k == '\0' || k == 'Q' || k == 'q') break;
    if (k == 'R' || k == 'r') {
      ListOptions(call, limits);
      continue;
    }
    if (k < '0' || k > '9') continue;
    PrintText(call, ansiTerminal ? "\x1b[16;0H\x1b[K" : "\n\n");
    int option = k - '0';
    if (option == 1) PacketSizeOption(call, limits);
    if (option == 2 || option == 3) MessageLimitOption(call, option, limits);
    if (option == 4 || option == 5) FlagOption(call, option, limits);
  }
  // A packet built with the old options would be offered again by the next D.
  if (call.user.tpa.bytes != before) DiscardWaitingPacket(call);
  SaveUserFile(call);
  PrintText(call, "\n\n");
}

}  // namespace tw
