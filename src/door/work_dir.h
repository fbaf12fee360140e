// The door's private work directory on the configured drive: C:\TWORK, or
// C:\TWORKnn per node on a multi-node board.
#pragma once

#include <string>

namespace tw {

struct DoorCall;

std::string WorkDirName(char driveLetter, bool multiNode, int node);
// Makes and enters it; a work drive that cannot be selected ends the call.
void EnterWorkDir(DoorCall& call);
// Deletes every file in it, but only when it is the current directory.
void ClearWorkDir(DoorCall& call);
// At logoff: empties it, goes to the drive's root and removes it.
void LeaveWorkDir(DoorCall& call);

}  // namespace tw
