#include "door/call/work_dir.h"

#include <sys/stat.h>

#include "door/call/caller_log.h"
#include "door/call/door_call.h"
#include "door/call/fatal_exit.h"
#include "door/call/output.h"
#include "door/call/received_marks.h"
#include "platform/work_directory.h"
#include "shared/format.h"

namespace tw {

namespace {

[[noreturn]] void CannotUseWorkDir(DoorCall& call, const std::string& why) {
  const char* text = "Error Changing to Work Drive...\nTarnwick Cannot Continue";
  PrintText(call, text);
  call.console().NoteOnStderr(std::string(text) + "\n");
  if (!why.empty()) {
    std::string detail = Format("Work Directory %s %s", call.state.workDir.c_str(), why.c_str());
    call.console().NoteOnStderr(detail + "\n");
    LogLine(call, detail);
  }
  FatalExit(call);
}

// True when the directory at host (not followed if a link) is dir or one of
// the directories dir lies in.
bool HoldsDirectory(const std::string& host, std::string dir) {
  struct stat work;
  if (lstat(host.c_str(), &work) != 0 || !S_ISDIR(work.st_mode)) return false;
  for (;;) {
    struct stat st;
    if (stat(dir.c_str(), &st) == 0 && st.st_dev == work.st_dev && st.st_ino == work.st_ino) return true;
    size_t slash = dir.find_last_of('/');
    if (slash == std::string::npos || dir == "/") return false;
    dir = slash == 0 ? "/" : dir.substr(0, slash);
  }
}

// Opens the work directory named call.state.workDir; the reason when refused.
std::string OpenWorkDir(DoorCall& call) {
  DosFileSystem& fs = call.fs();
  auto host = fs.ResolveForCreate(call.state.workDir);
  if (!host) return "Cannot be Made";
  // Emptied at once, it would take the host's files (PCBOARD.SYS, USERS.SYS) with it.
  if (HoldsDirectory(*host, fs.Resolve(call.state.startDir).value_or(""))) return "Holds the Node Directory";
  size_t slash = host->find_last_of('/');
  std::string parent = slash == 0 ? "/" : host->substr(0, slash);
  std::string why;
  std::unique_ptr<WorkDirectory> dir = WorkDirectory::Open(parent, host->substr(slash + 1), why);
  if (!dir) return why;
  fs.SetWorkDirectory(std::move(dir));
  return "";
}

}  // namespace

std::string WorkDirName(char driveLetter, bool multiNode, int node) {
  return multiNode ? Format("%c:\\TWORK%02d", driveLetter, node) : Format("%c:\\TWORK", driveLetter);
}

void EnterWorkDir(DoorCall& call) {
  DosFileSystem& fs = call.fs();
  int drive = call.config.general.workDrive + 1;
  fs.SelectDrive(drive);
  if (fs.CurrentDrive() != drive) CannotUseWorkDir(call, "");
  call.state.workDir = WorkDirName(static_cast<char>('A' + drive - 1), (call.host.flags & HostConfig::kMultiNode) != 0,
                                   call.host.nodeNumber);
  // The one opened stays, unless its name no longer leads to it (the sysop
  // removed it from the shell): then the name is opened afresh, with the
  // same checks.
  const WorkDirectory* open = fs.workDirectory();
  if (open == nullptr || !open->IsAt(fs.Resolve(call.state.workDir).value_or(""))) {
    fs.SetWorkDirectory(nullptr);
    if (std::string why = OpenWorkDir(call); !why.empty()) CannotUseWorkDir(call, why);
  }
  if (!fs.ChangeDirectory(call.state.workDir) || !fs.InWorkDirectory()) CannotUseWorkDir(call, "Cannot be Entered");
}

bool InWorkDir(DoorCall& call) { return call.fs().InWorkDirectory(); }

const WorkDirectory* OpenedWorkDir(DoorCall& call) { return call.fs().workDirectory(); }

bool ClearWorkDir(DoorCall& call) {
  // Whatever packet was there goes, and with it its marks.
  DropReceivedMarks(call);
  if (!InWorkDir(call)) {
    LogLine(call, "Error with Work Directory...");
    return false;
  }
  if (!call.fs().workDirectory()->Clear()) {
    LogLine(call, "Error Clearing Work Directory...");
    return false;
  }
  return true;
}

void ClearWorkDirOrExit(DoorCall& call) {
  if (!ClearWorkDir(call)) CannotUseWorkDir(call, "Cannot be Cleared");
}

void LeaveWorkDir(DoorCall& call) {
  DropReceivedMarks(call);
  DosFileSystem& fs = call.fs();
  fs.ChangeDirectory(call.state.workDir.substr(0, 2) + "\\");
  // Emptied and removed through its handle wherever the call stands now.
  if (const WorkDirectory* dir = fs.workDirectory()) dir->Remove();
  fs.SetWorkDirectory(nullptr);
}

}  // namespace tw
