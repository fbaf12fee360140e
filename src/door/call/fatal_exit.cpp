/*
 * Ends the run by throwing CallEnd, so destructors still run on the way out; record files are
 * closed first, then the line if portOpen is set.
 */
#include "door/call/fatal_exit.h"

#include "door/call/call_end.h"
#include "door/call/door_call.h"

namespace tw {

void FatalExit(DoorCall& call, int exitCode) {
  CloseAllRecordFiles(call.records);
  if (call.state.portOpen) {
    if (CallerLine* line = call.line()) line->PortClose();
    call.state.portOpen = false;
  }
  call.console().Refresh();
  throw CallEnd{exitCode};
}

void FailStartup(DoorCall& call, const Failure& failure) {
  call.console().ShowStartupMessage(failure.text);
  FatalExit(call, failure.exitCode);
}

}  // namespace tw
