// The door's entry: PCBoard starts it in the node directory; it ignores its
// arguments (but a sole --help or --version) and returns the exit code of the
// call.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "door/call/call_end.h"
#include "door/call/door_call.h"
#include "door/startup.h"
#include "platform/signals.h"
#include "shared/program_info.h"

namespace {

constexpr char kHelp[] =
    "Usage: tarnwick [--help | --version]\n"
    "The Tarnwick offline-mail (QWK) door. The BBS host starts it for a caller in the\n"
    "node's directory, where PCBOARD.SYS, PCBOARD.DAT and USERS.SYS lie. Arguments are\n"
    "ignored, unless --help or --version is the only one.\n"
    "\n"
    "  --help       this text\n"
    "  --version    the version\n"
    "\n"
    "Environment:\n"
    "  TARNWICK_DRIVE_C (any letter A-Z)  the directory that DOS drive C: is\n"
    "  TARNWICK_PORT    the caller's line: stdio, fd:N or a device such as /dev/ttyS0;\n"
    "                   unset: COMn of PCBOARD.SYS as /dev/ttyS(n-1); not used for a local login\n"
    "  COMSPEC, SHELL   the sysop's shell (F5)\n"
    "  PATH             where archivers and transfer protocols are found\n"
    "\n"
    "Exit codes: 0 after logoff, 3 when PCBOARD.DAT is missing, 255 after any other\n"
    "fatal error.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace tw;
  // Answered before any handler or service is set up, so --help and --version work outside a node
  // directory.
  if (std::optional<int> code = AnswerSoleInfoArgument({argv + 1, argv + argc}, "tarnwick", kHelp)) return *code;
  IgnoreHangupSignals();
  InstallTerminationHandlers();
  // The services are declared before call, which holds plain pointers to them: locals are
  // destroyed in reverse order, so they outlive it.
  SystemClock clock;
  DosFileSystem fs = DosFileSystem::FromEnvironment();
  LocalConsole console;
  // AttachTerminal returns at once without this permission.
  console.AllowTerminal(true);
  SystemChildRunner children = SystemChildRunner::FromEnvironment();

  DoorCall call;
  call.services.clock = &clock;
  call.services.fs = &fs;
  call.services.console = &console;
  call.services.children = &children;
  // An unset variable gives a null pointer, which a std::string must not be assigned. portSetting
  // then stays empty, and ChooseCallerLine goes on to DOOR32.SYS and the COM port.
  if (const char* p = std::getenv("TARNWICK_PORT")) call.services.portSetting = p;

  // This value stands if DoorMain returns without throwing; an exit code reaches the host only
  // through CallEnd.
  int code = kExitFatal;
  try {
    // Ending the call by an exception unwinds the stack, so destructors on the way run before the
    // line is reset below.
    DoorMain(call);
  } catch (const CallEnd& end) {
    code = end.exitCode;
  }
  call.services.line.reset();  // restores the line's terminal settings
  return code;
}
