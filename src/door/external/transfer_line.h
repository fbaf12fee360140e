// Opening the caller's line, handing it to a transfer protocol and taking it
// back: the door's output is drained, the port suspended while the protocol talks to
// the caller itself, and reopened afterwards, which throws away what arrives
// in the second after the transfer (the protocol's trailing bytes, keys
// pressed meanwhile). Sending and receiving packets both go through it.
#pragma once

#include <string_view>

#include "door/external/external_command.h"

namespace tw {

struct DoorCall;

// Runs the protocol's command line; its exit status, or -1 when it could not
// be started. May end the call (a lost carrier while draining, a port that
// cannot be reopened).
// Opens the caller's line for a remote call (again after a transfer); a port
// that cannot be opened ends the call.
void OpenSerialPort(DoorCall& call);

int RunTransferProtocol(DoorCall& call, std::string_view commandLine, std::string_view title,
                        WorkDirLimit* limit = nullptr);

}  // namespace tw
