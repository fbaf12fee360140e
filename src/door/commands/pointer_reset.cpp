/*
 * Asks for a count and sets the last-read pointer of every selected conference whose message base
 * header can be read to that distance below the base's high number. Each conference reset also
 * loses its delivered mark, and a single reset is enough to discard the waiting packet. An answer
 * that gives no number changes no pointer, but the user file is still saved.
 */
#include "door/commands/pointer_reset.h"

#include <optional>
#include <string>

#include "door/call/caller_records.h"
#include "door/call/door_call.h"
#include "door/call/line_input.h"
#include "door/call/output.h"
#include "door/download/packet_scan.h"
#include "shared/message_base.h"

namespace tw {

void ResetPointers(DoorCall& call) {
  PrintText(call,
            "\n\nThis Function will Reset your\nLast Message Read Pointers in\nAll your Selected Conferences."
            "\n\nEnter a number to set Pointers back by,\nor [Enter] to Abort: ");
  std::string answer = ReadLine(call, 5);
  PrintText(call, "\n\n");
  HostUserData& user = call.user;
  // An unsigned 16-bit count: a larger answer counts as 65535.
  if (std::optional<uint32_t> count = LeadingNumber(answer, UINT16_MAX)) {
    const uint32_t back = *count;
    bool reset = false;
    for (int c = 0; c < static_cast<int>(user.header.conferenceAreas); ++c) {
      if (!(user.ConferenceFlags(c) & kConfSelected)) continue;
      ConferenceInfo conf = call.conferences->GetConference(c);
      std::optional<BaseCounts> counts = ReadBaseHeader(call.fs(), conf.MessageBase());
      if (!counts || counts->high < 0) {
        PrintFormat(call, "%5d %-16s Pointer Not Changed, No Message Base\n", c, conf.Name().c_str());
        continue;
      }
      // The count runs back from the high number, not from the caller's old pointer, so a pointer
      // can also move forward. With high 500, a count of 100 gives 400; with high 50 it gives 0
      // instead of a negative number.
      int32_t pointer = counts->high > static_cast<int32_t>(back) ? counts->high - static_cast<int32_t>(back) : 0;
      user.SetPointer(c, pointer);
      // A conference downloaded earlier in this call comes again in the next packet.
      user.ClearWorkBit(WorkField::kDelivered, c);
      reset = true;
      PrintFormat(call, "%5d %-16s Pointer Reset to %ld\n", c, conf.Name().c_str(), static_cast<long>(pointer));
    }
    // A waiting packet's pointer file would undo the reset.
    if (reset) DiscardWaitingPacket(call);
  }
  call.conferences->Release();
  SaveUserFile(call);
}

}  // namespace tw
