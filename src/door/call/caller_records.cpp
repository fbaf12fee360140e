/*
 * Moves the caller's records between memory and disk, keeping the packet bookkeeping in step on
 * reload; neither function returns after a failure.
 */
#include "door/call/caller_records.h"

#include "door/call/door_call.h"
#include "door/call/fatal_exit.h"

namespace tw {

void ReloadUserFile(DoorCall& call) {
  call.packets.changesPending = false;
  if (Status s = ReadUserFile(call.fs(), call.state.startDir, call.user); !s.ok()) FailStartup(call, s.failure());
  call.packets.newestFileDate = call.user.lastFileScanDate;
}

void SaveUserFile(DoorCall& call) {
  if (!WriteUserFile(call.fs(), call.state.startDir, call.user).ok()) FatalExit(call);
}

}  // namespace tw
