// A door call wired in-process as the program wires it, on a board's node
// directory: the real clock, a local console without a terminal and a child
// runner that starts nothing, so a benchmark times the door's own work.
#pragma once

#include <string>

#include "door/call/door_call.h"
#include "door/call/local_console.h"
#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/dos_path.h"

namespace tw::bench {

struct InProcessCall {
  SystemClock clock;
  DosFileSystem fs;
  LocalConsole console;
  FakeChildRunner children;
  DoorCall call;

  InProcessCall() = default;
  InProcessCall(const InProcessCall&) = delete;
  InProcessCall& operator=(const InProcessCall&) = delete;

  // Drive C and the node directory made current, the services and the
  // call's start recorded; false when the node directory is not there.
  bool Open(const std::string& driveC, const std::string& nodeDir);
};

}  // namespace tw::bench
