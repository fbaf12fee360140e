// The door's entry: PCBoard starts it in the node directory; it takes no
// arguments and returns the exit code of the call.
#include <cstdlib>

#include "door/call/call_end.h"
#include "door/call/door_call.h"
#include "door/startup.h"
#include "platform/signals.h"

int main() {
  using namespace tw;
  IgnoreHangupSignals();
  InstallTerminationHandlers();
  SystemClock clock;
  DosFileSystem fs = DosFileSystem::FromEnvironment();
  LocalConsole console;
  console.AllowTerminal(true);
  SystemChildRunner children = SystemChildRunner::FromEnvironment();

  DoorCall call;
  call.services.clock = &clock;
  call.services.fs = &fs;
  call.services.console = &console;
  call.services.children = &children;
  if (const char* p = std::getenv("TARNWICK_PORT")) call.services.portSetting = p;

  if (const char* c = std::getenv("TARNWICK_CHARSET")) call.services.charsetSetting = c;

  int code = kExitFatal;
  try {
    DoorMain(call);
  } catch (const CallEnd& end) {
    code = end.exitCode;
  }
  call.services.line.reset();  // restores the line's terminal settings
  return code;
}
