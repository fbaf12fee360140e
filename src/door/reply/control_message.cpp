#include "door/reply/control_message.h"

#include <cctype>
#include <optional>
#include <string>

#include "door/call/caller_log.h"
#include "door/call/door_call.h"
#include "door/call/output.h"
#include "door/reply/reply_header.h"
#include "platform/text.h"
#include "shared/format.h"
#include "shared/message_base.h"

namespace tw {

namespace {

constexpr uint8_t kSelectionBits = kConfSelected | kConfOnlyToYou | kConfToAll;

char UpperAt(const std::string& word, size_t i) { return i < word.size() ? UpperAscii(word[i]) : '\0'; }

// "%s %s" of the subject cut at 25 characters: the command word and its argument.
void SplitSubject(std::string_view subject, std::string& word, std::string& argument) {
  const std::string text(CutAtNul(subject.substr(0, qwk_field::kNameSize)));
  auto next = [&](size_t& i) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    return text.substr(start, i - start);
  };
  size_t i = 0;
  word = next(i);
  argument = next(i);
}

// ON or YES: on; OFF or NO: off; anything else: no change.
std::optional<bool> Switch(const std::string& argument) {
  const std::string a = UpperAscii(argument);
  if (a == "ON" || a == "YES") return true;
  if (a == "OFF" || a == "NO") return false;
  return std::nullopt;
}

// ADD -20: the last 20 messages become new again. A base that cannot be
// read leaves the pointer as it was, since there is no high number to count
// back from.
void SetPointer(DoorCall& call, int conference, const ConferenceInfo& info, int value) {
  HostUserData& user = call.user;
  if (value >= 0) {
    user.SetPointer(conference, value);
    return;
  }
  std::optional<BaseCounts> counts = ReadBaseHeader(call.fs(), info.MessageBase());
  if (!counts) return;
  int64_t pointer = int64_t{counts->high} + value;
  user.SetPointer(conference, static_cast<int32_t>(pointer < 0 ? 0 : pointer));
}

}  // namespace

const ControlCommand* FindControlCommand(const std::string& word) {
  for (const ControlCommand& command : kControlCommands) {
    if (UpperAt(word, 0) == command.letter && (command.second == '\0' || UpperAt(word, 1) == command.second)) {
      return &command;
    }
  }
  return nullptr;
}

const ControlCommand* FindAreaCommand(char letter) {
  for (const ControlCommand& command : kControlCommands) {
    if (command.area != '\0' && command.area == letter) return &command;
  }
  return nullptr;
}

bool ApplySelection(DoorCall& call, int conference, const ControlCommand& command, ForcedConferences forcedRule) {
  HostUserData& user = call.user;
  if (conference < 0 || !user.WorkBit(WorkField::kUsable, conference)) return false;
  const std::string name = call.conferences->GetConference(conference).Name();
  // The sysop's FORCE binds as on the selection screen.
  const bool forced = forcedRule == ForcedConferences::kStay &&
                      call.config.ConferenceFor(static_cast<size_t>(conference)).ForceConference() &&
                      !user.tpa.NetSysop();
  if (forced && command.selection != kConfSelected) {
    PrintFormat(call, "%-15s Forced, Not Changed...\n", name.c_str());
    return false;
  }
  const uint8_t flags = user.ConferenceFlags(conference);
  user.SetConferenceFlags(conference, static_cast<uint8_t>((flags & ~kSelectionBits) | command.selection));
  PrintFormat(call, "%-15s %s...\n", name.c_str(), command.notice);
  return true;
}

void HandleControlMessage(DoorCall& call, const ReplyHeader& reply) {
  std::optional<int> conference = reply.Conference();
  HostUserData& user = call.user;
  if (!conference || *conference < 0 || !user.WorkBit(WorkField::kUsable, *conference)) return;
  const int conf = *conference;

  std::string word, argument;
  SplitSubject(reply.Subject(), word, argument);
  const std::optional<int> number = ReadClampedSigned(argument);
  const ControlCommand* command = FindControlCommand(word);
  if (command == nullptr) {
    // A reader's request that does nothing here is told, not dropped.
    const std::string shown = word.empty() ? std::string("Blank Command") : PrintableField(word, word.size());
    const std::string name = call.conferences->GetConference(conf).Name();
    PrintLiteral(call, Format("%-15s %s Not Supported...\n", name.c_str(), shown.c_str()));
    LogLine(call, Format("Control Not Supported: (%d) %s", conf, shown.c_str()));
    return;
  }
  if (command->option != nullptr) {
    if (auto on = Switch(argument)) (user.tpa.*command->option)(*on);
    return;
  }
  // A control message changes even a FORCE conference, for the rest of the
  // call (start-up selects it again): readers and callers rely on it.
  if (ApplySelection(call, conf, *command, ForcedConferences::kFollow) && command->takesPointer && number) {
    SetPointer(call, conf, call.conferences->GetConference(conf), *number);
  }
}

}  // namespace tw
