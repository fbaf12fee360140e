#include "door/commands/options_editor.h"

#include <iterator>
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

// What follows the value of a message limit in the list: the speed's default.
std::string SpeedDefault(int32_t messages) {
  return Format("@X07Default= %-5d for your Baud Rate.", static_cast<int>(messages));
}

// A limit of messages the caller may set below the speed's maximum; 0 means
// the speed's default.
struct MessageLimit {
  const char* scope;  // ends the explanation's second line
  int32_t SpeedLimits::*fallback;
  int32_t SpeedLimits::*maximum;
  void (UserTpaRecord::*store)(uint16_t);
  int32_t CallParameters::*effective;  // the limit the rest of the call uses
};
constexpr MessageLimit kPerConference = {"each conference.", &SpeedLimits::defaultPerConf, &SpeedLimits::maxPerConf,
                                         &UserTpaRecord::SetMsgsPerConf, &CallParameters::maxMsgsPerConf};
constexpr MessageLimit kPerPacket = {"each Packet.", &SpeedLimits::defaultPerPacket, &SpeedLimits::maxPerPacket,
                                     &UserTpaRecord::SetMsgsPerPacket, &CallParameters::maxMsgsPerPacket};

// The editors: each explains its option, asks and stores the answer. False
// when the answer was refused: the value is not shown again.
bool PacketSizeOption(DoorCall& call) {
  PrintText(call, "This option will allow you to limit the size of your packet\n");
  PrintText(call, "by setting a Maximum size of the MESSAGES.DAT file.\n");
  PrintText(call, "Input is in K-Bytes and '0' will set 'Unlimited' size.\n\n");
  PrintText(call, "@X0E(@X0C#@X0E) K-Bytes or (@X0CEnter@X0E) alone for no change: ");
  std::optional<uint16_t> n = NumberAnswer(ReadLine(call, 5));
  if (!n) return false;
  call.user.tpa.SetPacketSizeLimit(*n);
  return true;
}

bool MessageLimitOption(DoorCall& call, const SpeedLimits& limits, const MessageLimit& limit) {
  const int32_t fallback = limits.*limit.fallback;
  const int32_t maximum = limits.*limit.maximum;
  PrintText(call, "This option will adjust the Maximum number of Messages you receive in\n");
  PrintFormat(call, "%s  '0' will enable the 'Default' number of Messages.\n\n", limit.scope);
  PrintFormat(call, "Default: @X0A%d\n%sMaximum: @X0A%d\n\n", static_cast<int>(fallback), call.host.textColour.c_str(),
              static_cast<int>(maximum));
  PrintText(call, kNumberPrompt);
  std::optional<uint16_t> n = NumberAnswer(ReadLine(call, 5));
  if (!n || *n > maximum) return false;
  (call.user.tpa.*limit.store)(*n);
  call.state.params.*limit.effective = *n != 0 ? *n : fallback;
  return true;
}

// A yes-or-no flag: any other answer leaves it, and its value is shown again all the same.
bool FlagOption(DoorCall& call, const char* explanation, void (UserTpaRecord::*store)(bool)) {
  PrintText(call, explanation);
  PrintText(call, kYesNoPrompt);
  std::string answer = ReadLine(call, 1);
  char k = answer.empty() ? '\0' : answer[0];
  if (k == 'Y' || k == 'y' || k == 'N' || k == 'n') (call.user.tpa.*store)(k == 'Y' || k == 'y');
  return true;
}

// One row per option, numbered in this order.
struct Option {
  const char* label;
  // The value at kValueColumn: as the list shows it, with the rest of its
  // line; or as rewritten in place, covering the longest text it replaces.
  std::string (*value)(const UserTpaRecord& tpa, const SpeedLimits& limits, bool inPlace);
  bool (*edit)(DoorCall& call, const SpeedLimits& limits);
};

constexpr int kLabelWidth = 27;
static_assert(kValueColumn == 1 + 3 + kLabelWidth + 2, "\"n. \", the label, \": \"");

const Option kOptions[] = {
    {"Max Size of MESSAGES.DAT",
     [](const UserTpaRecord& tpa, const SpeedLimits&, bool inPlace) {
       return SizeValue(tpa.PacketSizeLimit(), inPlace ? "%d K       " : "%d K");
     },
     [](DoorCall& call, const SpeedLimits&) { return PacketSizeOption(call); }},
    {"Max Messages/Conference",
     [](const UserTpaRecord& tpa, const SpeedLimits& limits, bool inPlace) {
       if (inPlace) return LimitValue(tpa.MsgsPerConf(), "Default");
       return LimitValue(tpa.MsgsPerConf(), "Default     ") + SpeedDefault(limits.defaultPerConf);
     },
     [](DoorCall& call, const SpeedLimits& limits) { return MessageLimitOption(call, limits, kPerConference); }},
    {"Max Messages/Packet",
     [](const UserTpaRecord& tpa, const SpeedLimits& limits, bool inPlace) {
       if (inPlace) return LimitValue(tpa.MsgsPerPacket(), "Default");
       return LimitValue(tpa.MsgsPerPacket(), "Default     ") + SpeedDefault(limits.defaultPerPacket);
     },
     [](DoorCall& call, const SpeedLimits& limits) { return MessageLimitOption(call, limits, kPerPacket); }},
    {"Receive Messages YOU Posted",
     [](const UserTpaRecord& tpa, const SpeedLimits&, bool inPlace) {
       return std::string(YesNo(tpa.OwnMessages(), inPlace ? "No " : "No"));
     },
     [](DoorCall& call, const SpeedLimits&) {
       return FlagOption(call,
                         "This option will cause Tarnwick to send messages you have uploaded\n"
                         "into the system back to you in your QWK packet.\n\n",
                         &UserTpaRecord::SetOwnMessages);
     }},
    {"Receive Pkts with No Msgs",
     [](const UserTpaRecord& tpa, const SpeedLimits&, bool inPlace) {
       return std::string(YesNo(tpa.EmptyPackets(), inPlace ? "No " : "No"));
     },
     [](DoorCall& call, const SpeedLimits&) {
       return FlagOption(call,
                         "This option will cause Tarnwick to send you packets that do not have\n"
                         "any messages.  This will allow you to pick up newfiles and bulletins\n"
                         "even if you have no messages to download.\n\n",
                         &UserTpaRecord::SetEmptyPackets);
     }},
};
constexpr int kOptionCount = static_cast<int>(std::size(kOptions));
static_assert(kOptionCount <= 9, "one digit chooses an option");

// Option n's line of the list, from the line feed before it to the text colour after it.
std::string OptionLine(DoorCall& call, int n, const SpeedLimits& limits) {
  const Option& option = kOptions[n - 1];
  return Format("\n%d. %-*s: @X0A", n, kLabelWidth, option.label) + option.value(call.user.tpa, limits, false) +
         call.host.textColour;
}

void ListOptions(DoorCall& call, const SpeedLimits& limits) {
  ClearPage(call);
  PrintText(call, "@X0F                          Write Tarnwick Options\n");
  PrintTextColour(call);
  for (int n = 1; n <= kOptionCount; ++n) PrintText(call, OptionLine(call, n, limits));
}

void ClearRow(DoorCall& call, int row) {
  MoveCursor(call, row, 0);
  ClearToLineEnd(call);
}

// After an answer: the value rewritten in place on an ANSI terminal; on
// others the whole line again, when the answer changed it.
void ShowChange(DoorCall& call, int n, const SpeedLimits& limits, const std::vector<uint8_t>& before) {
  if (!call.drop.AnsiTerminal()) {
    if (call.user.tpa.bytes != before) PrintText(call, OptionLine(call, n, limits));
    return;
  }
  MoveCursor(call, kFirstOptionRow + n - 1, kValueColumn);
  PrintText(call, "@X0A" + kOptions[n - 1].value(call.user.tpa, limits, true));
  PrintTextColour(call);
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
      for (int row = kLastPromptRow; row >= kAnswerRow; --row) ClearRow(call, row);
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
    if (ansiTerminal) {
      ClearRow(call, kAnswerRow);
    } else {
      PrintText(call, "\n\n");
    }
    const int option = k - '0';
    if (option < 1 || option > kOptionCount) continue;
    const std::vector<uint8_t> beforeAnswer = call.user.tpa.bytes;
    if (kOptions[option - 1].edit(call, limits)) ShowChange(call, option, limits, beforeAnswer);
  }
  // A packet built with the old options would be offered again by the next D.
  if (call.user.tpa.bytes != before) DiscardWaitingPacket(call);
  SaveUserFile(call);
  PrintText(call, "\n\n");
}

}  // namespace tw
