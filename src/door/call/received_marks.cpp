#include "door/call/received_marks.h"

#include "door/call/caller_log.h"
#include "door/call/door_call.h"
#include "shared/format.h"
#include "shared/message_base_lock.h"

namespace tw {

void ApplyReceivedMarks(DoorCall& call) {
  // The received date and time that marking stores: the call's start.
  LocalTime t = call.clock().ToLocal(call.state.callStartTime);
  const int32_t yymmdd = ((t.year % 100) * 100 + t.month) * 100 + t.day;
  const std::string time = Format("%02d:%02d", t.hour, t.minute);
  for (const auto& [messageFile, marks] : call.packets.receivedMarks) {
    MarkingResult r = MarkReceived(call.fs(), messageFile, marks, call.host, call.clock(), yymmdd, time);
    // The lock is gone: now the log may be written.
    if (r.lockFailure) LogLine(call, LockErrorLine(*r.lockFailure, LockStep::kLock));
    if (r.unlockFailure) LogLine(call, LockErrorLine(*r.unlockFailure, LockStep::kUnlock));
    if (r.unopened || r.writeFailed) LogLine(call, Format("Error Marking Received: %s", messageFile.c_str()));
  }
  DropReceivedMarks(call);
}

void DropReceivedMarks(DoorCall& call) { call.packets.receivedMarks.clear(); }

}  // namespace tw
