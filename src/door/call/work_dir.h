// The door's private work directory on the configured drive: C:\TWORK, or
// C:\TWORKnn per node on a multi-node board. It is opened once (a real
// directory of the door's own user, mode 0700) and used through that handle
// (platform/work_directory.h): packets are built and reply packets unpacked
// only while it is the current directory, and children start in it by its
// descriptor.
#pragma once

#include <string>

namespace tw {

struct DoorCall;
class WorkDirectory;

std::string WorkDirName(char driveLetter, bool multiNode, int node);
// Opens (the first time), makes when missing and enters it. A work drive that
// cannot be selected, or a work directory that cannot be made, opened or
// entered, is a symbolic link or another user's, ends the call.
void EnterWorkDir(DoorCall& call);
// The current directory is the opened work directory.
bool InWorkDir(DoorCall& call);
// The opened work directory, or null before EnterWorkDir and after logoff.
const WorkDirectory* OpenedWorkDir(DoorCall& call);
// Removes everything in it, but only when it is the current directory; a
// failure is logged and gives false (nothing may then be built there).
bool ClearWorkDir(DoorCall& call);
// Start-up's clearing: one that fails ends the call as EnterWorkDir does.
void ClearWorkDirOrExit(DoorCall& call);
// At logoff: empties it, goes to the drive's root and removes it.
void LeaveWorkDir(DoorCall& call);

}  // namespace tw
