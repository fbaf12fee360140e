// Which line a remote caller is on, chosen once before anything looks at it:
// TARNWICK_PORT when it is set; else DOOR32.SYS of the node directory when
// the host wrote one for this call; else the COM port of PCBOARD.SYS.
#pragma once

#include "platform/caller_line.h"

namespace tw {

struct DoorCall;

// A DOOR32.SYS older than PCBOARD.SYS is left from an earlier set-up and
// ignored. Type 2 names the caller's socket (or terminal), spoken as telnet
// unless TARNWICK.CFG says DOOR32_TELNET = NO; types 0 and 1 leave the line
// to PCBOARD.SYS, which decides whether the call is local. A file that cannot
// be read, or a descriptor that is not open or is no socket or terminal,
// gives a choice that fails to open. Every such case is in the caller log.
PortChoice ChooseCallerLine(DoorCall& call);

}  // namespace tw
