/*
 * Makes, empties and removes the directory the call works in; EnterWorkDir records its name in the
 * call state, and the clearing and leaving steps rely on it.
 */
#include "door/work_dir.h"

#include "door/door_call.h"
#include "door/fatal_exit.h"
#include "door/logoff.h"
#include "door/output.h"
#include "shared/format.h"

namespace tw {

std::string WorkDirName(char driveLetter, bool multiNode, int node) {
  return multiNode ? Format("%c:\\TWORK%02d", driveLetter, node) : Format("%c:\\TWORK", driveLetter);
}

void EnterWorkDir(DoorCall& call) {
  DosFileSystem& fs = call.fs();
  // The setting counts from 0 and drives from 1: 2 becomes drive 3, letter C.
  int drive = call.config.general.workDrive + 1;
  fs.SelectDrive(drive);
  // Success is judged by reading the drive back.
  if (fs.CurrentDrive() != drive) {
    const char* text = "Error Changing to Work Drive...\nTarnwick Cannot Continue";
    PrintText(call, text);
    call.console().NoteOnStderr(text);
    FatalExit(call);
  }
  call.state.workDir = WorkDirName(static_cast<char>('A' + drive - 1), (call.host.flags & HostConfig::kMultiNode) != 0,
                                   call.host.nodeNumber);
  fs.MakeDirectory(call.state.workDir);
  fs.ChangeDirectory(call.state.workDir);
}

void ClearWorkDir(DoorCall& call) {
  DosFileSystem& fs = call.fs();
  if (!EqualsIgnoreCase(fs.CurrentDirectory(), call.state.workDir)) {
    LogLine(call, "Error with Work Directory...");
    return;
  }
  // The names are relative, which is why the directory check above must come first.
  for (const DirEntry& e : fs.FindFiles("*.*")) fs.Delete(e.name);
}

void LeaveWorkDir(DoorCall& call) {
  ClearWorkDir(call);
  DosFileSystem& fs = call.fs();
  // DOS does not remove the current directory, so step out of it first.
  fs.ChangeDirectory("\\");
  fs.RemoveDirectory(call.state.workDir);
}

}  // namespace tw
