/*
 * Lists the archivers by number, marks the caller's present one and stores the number typed.
 * Numbers on screen start at 1 while the record holds slots from 0, so "3" is stored as 2.
 */
#include "door/commands/compression_choice.h"

#include "door/call/caller_records.h"
#include "door/call/door_call.h"
#include "door/call/line_input.h"
#include "door/call/output.h"
#include "door/external/external_command.h"
#include "platform/text.h"

namespace tw {

void ChooseCompression(DoorCall& call) {
  UserTpaRecord& tpa = call.user.tpa;
  int current = tpa.CompressionMethod();
  PrintText(call, "\n\n");
  for (int slot = 0; slot < static_cast<int>(kArchiverSlots); ++slot) {
    std::string name = ArchiverName(call, slot);
    if (name.empty()) continue;
    PrintText(call, slot == current ? "=> " : "   ");
    PrintFormat(call, "%d. %s\n", slot + 1, name.c_str());
  }
  PrintText(call, "\n\n@X0ACompression Method Desired (Enter)=no change? ");
  PrintTextColour(call);
  std::string answer = ReadLine(call, 1);
  PrintText(call, "\n");
  answer = TrimTrailingBlanks(answer);
  if (answer.empty()) return;

  const int number = ReadClampedSigned(answer).value_or(current + 1);  // no number: the choice stands
  // The name is looked up again because empty slots are left out of the list but keep their
  // numbers, so a gap can still be typed.
  if (number >= 1 && number <= static_cast<int>(kArchiverSlots) && !ArchiverName(call, number - 1).empty()) {
    tpa.SetCompressionMethod(number - 1);
  }
  SaveUserFile(call);
}

}  // namespace tw
