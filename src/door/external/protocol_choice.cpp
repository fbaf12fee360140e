/*
 * Turns the caller's stored default letter into an index into the configured protocols and, where
 * needed, asks for another. ResolveProtocol looks the default up and calls ChooseProtocol when it
 * is missing or this connection cannot use it. ChooseProtocol deals in letters only, and
 * LastEntryWith turns a letter into an index.
 */
#include "door/external/protocol_choice.h"

#include <string>

#include "door/call/caller_records.h"
#include "door/call/door_call.h"
#include "door/call/line_input.h"
#include "door/call/output.h"
#include "platform/text.h"

namespace tw {

namespace {

bool HasLetter(const ProtocolEntry& entry, char letter) { return !entry.letter.empty() && entry.letter[0] == letter; }

// The last entry with the letter; -1 for none, and for no letter at all.
int LastEntryWith(const DoorCall& call, char letter) {
  // A blank is ChooseProtocol's answer for no choice, so it must give -1 before any entry is
  // compared.
  if (letter == '\0' || letter == ' ') return -1;
  const auto& entries = call.config.protocols;
  for (size_t i = entries.size(); i-- > 0;) {
    if (HasLetter(entries[i], letter)) return static_cast<int>(i);
  }
  return -1;
}

bool Hidden(const DoorCall& call, const ProtocolEntry& entry) {
  return entry.NeedsArq() && !call.drop.ErrorCorrected();
}

}  // namespace

int ResolveProtocol(DoorCall& call, ProtocolQuestion question) {
  int candidate = LastEntryWith(call, call.user.tpa.DefaultProtocol());
  // There is no test for a hidden entry here: the default's index comes back even on a call
  // without error correction.
  if (question == ProtocolQuestion::kNever) return candidate;
  if (candidate >= 0 && !Hidden(call, call.config.protocols[static_cast<size_t>(candidate)])) return candidate;
  // A blank answer becomes -1 here, which is how Enter aborts the transfer.
  return LastEntryWith(call, ChooseProtocol(call, ProtocolPurpose::kThisTransfer));
}

char ChooseProtocol(DoorCall& call, ProtocolPurpose purpose) {
  const bool forTransfer = purpose == ProtocolPurpose::kThisTransfer;
  const auto& entries = call.config.protocols;
  const char current = call.user.tpa.DefaultProtocol();
  PrintText(call, "\n\n");
  // One character per entry, so that a letter's position names its entry;
  // a hidden entry is a '.'.
  std::string valid;
  bool defaultShown = false;
  for (const ProtocolEntry& e : entries) {
    if (Hidden(call, e) || e.letter.empty()) {
      valid += '.';
      continue;
    }
    valid += e.letter[0];
    bool isDefault = current != '\0' && HasLetter(e, current);
    defaultShown = defaultShown || isDefault;
    PrintText(call, isDefault ? "=>" : "  ");
    PrintFormat(call, "(%s) %s\n", e.letter.c_str(), e.name.c_str());
  }
  if (!defaultShown) PrintText(call, "=>    None Selected\n");
  PrintText(call, forTransfer ? "\n@X0AProtocol Type for Transfer, (Enter)=abort? "
                              : "\n@X0ADefault Protocol Desired (Enter)=no change? ");
  PrintTextColour(call);
  std::string answer = ReadLine(call, 1);
  PrintText(call, "\n");

  char letter = answer.empty() ? ' ' : UpperAscii(answer[0]);
  // A typed '.' would match the placeholder of a hidden entry, so it is ruled out before the
  // search.
  size_t position = letter == '.' ? std::string::npos : valid.find(letter);
  if (position == std::string::npos) letter = ' ';

  // No choice keeps the default, as the prompt promises.
  if (!forTransfer && letter != ' ' && letter != current) {
    call.user.tpa.SetDefaultProtocol(letter);
    // The index is in range: a letter that was not found has become a blank by now, and valid
    // holds one character per entry.
    PrintFormat(call, "\n@X0ADefault Protocol set to %s\n", entries[position].name.c_str());
    SaveUserFile(call);
  }
  return letter;
}

}  // namespace tw
