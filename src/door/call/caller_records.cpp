#include "door/call/caller_records.h"

#include "door/call/door_call.h"
#include "door/call/fatal_exit.h"

namespace tw {

void ReloadUserFile(DoorCall& call) {
  call.packets.changesPending = false;
  if (Status s = ReadUserFile(call.fs(), call.state.startDir, call.user)) FailStartup(call, *s);
  call.packets.newestFileDate = call.user.lastFileScanDate;
}

void SaveUserFile(DoorCall& call) {
  if (WriteUserFile(call.fs(), call.state.startDir, call.user)) FatalExit(call);
}

}  // namespace tw
