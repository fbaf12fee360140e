#include "door/call/line_input.h"

#include "door/call/call_monitor.h"
#include "door/call/door_call.h"
#include "door/call/output.h"
#include "platform/text.h"

namespace tw {

std::optional<uint32_t> LeadingNumber(std::string_view answer, uint32_t ceiling) {
  return ReadDigitsHeldAt(answer, ceiling);
}

std::string PrepareField(int n) { return std::string(n > 0 ? static_cast<size_t>(n) : 0, ' '); }

void EditLine(DoorCall& call, std::string& field) {
  const size_t len = field.size();
  ArmInputDeadline(call);
  MinutesLeft(call, TimeWarnings::kQuiet);
  // A UTF-8 caller's accented letters arrive as their code page 437 bytes
  // (the line's filter lets no other byte from 0x80 up through), and names
  // with them must be typeable; 0xFF stays a backspace.
  const bool upperHalf = call.charset.utf8;
  size_t i = 0;
  for (;;) {
    int k = PollKey(call);
    if (k == 0) continue;
    if (k == 8 || k == 0x7F || k == 0xFF) {
      if (i > 0) {
        EraseChars(call, 1);
        field[--i] = ' ';
      }
    } else if (k == 10 || k == 13) {
      break;
    } else if (i < len && ((k >= 32 && k <= 126) || (upperHalf && k >= 0x80))) {
      field[i++] = static_cast<char>(k);
      PutChar(call, static_cast<uint8_t>(k));
      call.console().Refresh();
    }
  }
  field = TrimTrailingBlanks(field);
}

std::string ReadLine(DoorCall& call, int length) {
  std::string field = PrepareField(length);
  EditLine(call, field);
  return field;
}

}  // namespace tw
