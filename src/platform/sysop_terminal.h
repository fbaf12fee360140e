// Which terminal is the sysop's: the local screen is drawn there and the sysop
// keys are read from it.
#pragma once

namespace tw {

// Opens the controlling terminal afresh (close-on-exec, read and write), or
// gives -1 when there is none or when it is the caller's line itself (a door
// run on the caller's own terminal has no separate sysop console). The
// caller's line may be -1 for a local call.
int OpenSysopTerminal(int callerLineFd = -1);

// The descriptor is this process's controlling terminal.
bool IsControllingTerminal(int fd);

// Both descriptors are the same terminal device.
bool SameTerminal(int a, int b);

}  // namespace tw
