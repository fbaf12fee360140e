/*
 * Closes the port around the external protocol, which talks to the caller itself.
 */
#include "door/transfer_line.h"

#include "door/door_call.h"
#include "door/external_command.h"
#include "door/output.h"
#include "door/startup.h"

namespace tw {

int RunTransferProtocol(DoorCall& call, std::string_view commandLine, std::string_view title, WorkDirLimit* limit) {
  DrainOutput(call);
  if (CallerLine* line = call.line()) line->PortClose();
  call.state.portOpen = false;
  int status = RunExternal(call, commandLine, title, ExternalKind::kTransfer, limit);
  // Reopens the same line object; a failure here ends the call, so no status returns.
  OpenSerialPort(call);
  return status;
}

}  // namespace tw
