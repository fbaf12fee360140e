// A whole door call in-process: a scratch drive C with a node directory, a
// fake clock, keyboard, caller's line and child programs, and a DoorCall with
// plain defaults that a test adjusts before driving it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "door/call/door_call.h"
#include "platform/caller_line.h"
#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/local_keyboard.h"
#include "test_support/temp_dir.h"

namespace tw {

class DoorFixture {
 public:
  DoorFixture();

  // A remote call on a fake line (opened, as start-up leaves it).
  FakeCallerLine& UseRemoteLine();
  // Runs fn until the call ends; the exit code, or -1 when fn returned.
  int RunToEnd(const std::function<void()>& fn);
  // Text rows of the local screen, trailing blanks removed, joined with '\n'.
  std::string ScreenText() const;
  // A host path under the scratch drive C ("PCB/NODE1/USERS.SYS").
  std::string HostPath(const std::string& relative) const { return tmp.Path("c/" + relative); }
  // Writes the caller's USERS.SYS (from call.user) and an empty caller log.
  void WriteUserFile();
  std::string CallerLog() const { return tmp.ReadFile("c/PCB/CALLER"); }

  TempDir tmp;
  DosFileSystem fs;
  FakeClock clock;
  FakeKeyboard keyboard;
  FakeChildRunner children;
  LocalConsole console{&keyboard};
  DoorCall call;
  FakeCallerLine* line = nullptr;
};

}  // namespace tw
