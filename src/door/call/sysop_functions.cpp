/*
 * Interrupts the call for the sysop, either to run a shell or to chat with the caller, and tells
 * the caller when it starts and ends. The chat loop only reads chatActive and runs until it finds
 * the flag off.
 */
#include "door/call/sysop_functions.h"

#include "door/call/call_monitor.h"
#include "door/call/door_call.h"
#include "door/call/output.h"
#include "door/call/work_dir.h"
#include "platform/work_directory.h"

namespace tw {

void SysopShell(DoorCall& call) {
  PrintText(call, "\n");
  PrintText(call, call.host.sysopName);
  PrintText(call, " has exited to DOS. Please wait ...\n\n");
  // The caller should have the notice before the door goes silent for the length of the shell.
  DrainOutput(call);
  LocalConsole& console = call.console();
  console.Suspend();
  const WorkDirectory* work = InWorkDir(call) ? OpenedWorkDir(call) : nullptr;
  call.services.children->RunShell(
      ShellLaunch{call.fs().CurrentHostDirectory(), console.TerminalFd(), work != nullptr ? work->fd() : -1});
  // The shell may have changed files there, so a listing read earlier cannot be relied on.
  if (const WorkDirectory* opened = call.fs().workDirectory()) opened->ForgetListing();
  console.Resume();
  PrintText(call, "I'm back!  Thanks for waiting...\n\n");
  EnterWorkDir(call);
  // The time spent in the shell must not count as the caller's idle time.
  ArmInputDeadline(call);
}

void SysopChat(DoorCall& call) {
  PrintText(call, "\nHello, this is ");
  PrintText(call, call.host.sysopName);
  PrintText(call, "...\n\n");
  while (call.state.chatActive) {
    if (call.console().CursorColumn() > 78) PrintText(call, "\n");
    int k = PollKey(call);
    if (k == 0) continue;
    // Wraps between words: a blank past column 65 becomes a line break. A word that runs on
    // without one is broken past column 78 by the check above.
    if (k == ' ' && call.console().CursorColumn() > 65) {
      PrintText(call, "\n");
    } else if (k == 13) {
      PrintText(call, "\n");
    } else if (k != 27 || call.state.chatActive) {
      // An Escape gets here only while the chat is still on; one returned as the chat ended is
      // dropped.
      PutChar(call, static_cast<uint8_t>(k));
      call.console().Refresh();
    }
  }
  PrintText(call, "\nReturning to System...\n\n");
}

}  // namespace tw
