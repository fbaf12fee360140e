/*
 * Opens a remote caller's line and lends it to a protocol program. RunTransferProtocol drains and
 * closes the line, runs the program, then reopens the line through OpenSerialPort whatever the
 * exit status was. A local call has no port to open.
 */
#include "door/external/transfer_line.h"

#include "door/call/door_call.h"
#include "door/call/fatal_exit.h"
#include "door/call/output.h"
#include "door/external/external_command.h"
#include "shared/format.h"

namespace tw {

void OpenSerialPort(DoorCall& call) {
  CallState& st = call.state;
  if (st.local) return;
  DoorServices& sv = call.services;
  // Made once; after a transfer the same object is opened again.
  if (!sv.line) sv.line = MakeCallerLine(sv.port);
  int r = sv.line ? sv.line->PortOpen(st.params.portSettings) : -1;
  if (r != 0) {
    call.console().ShowStartupMessage(Format("Error Opening Com Port - Error: %d\nReturning to BBS...\n\n", r));
    FatalExit(call);
  }
  sv.line->PortRequireCts();
  st.portOpen = true;
}

int RunTransferProtocol(DoorCall& call, std::string_view commandLine, std::string_view title, WorkDirLimit* limit) {
  DrainOutput(call);
  if (CallerLine* line = call.line()) line->PortClose();
  call.state.portOpen = false;
  int status = RunExternal(call, commandLine, title, ExternalKind::kTransfer, limit);
  OpenSerialPort(call);
  return status;
}

}  // namespace tw
