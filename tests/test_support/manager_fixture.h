// The manager in-process on a demo board: a scripted console, a fake clock
// and fake child programs, and the session loaded as start-up loads it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_process.h"
#include "sysman/manager_session.h"
#include "sysman/manager_startup.h"
#include "test_support/kit_fixture.h"
#include "tools/built_board.h"

namespace tw {

// Keys written as text: plain characters stand for themselves, names in
// braces for the others ("{Enter}a{Down}{F2}{Esc}").
std::vector<uint16_t> ParseKeys(std::string_view text);

BoardOptions ManagerBoardOptions();

struct ManagerFixture {
  explicit ManagerFixture(BoardOptions options = ManagerBoardOptions(), ManagerEnvironment env = {});

  // Queues keys (ParseKeys) and runs the manager's screens until they run
  // out; true when the manager ended by itself first.
  bool Run(std::string_view keys);
  // Runs one screen function the same way, in the background window.
  bool RunScreen(void (*screen)(ManagerSession&), std::string_view keys);
  // The configuration as the door loads it from the file now.
  DoorConfig Saved() const;
  std::string Row(int row) const { return kit.Row(row); }

  BuiltBoard board;
  KitFixture kit;
  FakeChildRunner children;
  ManagerSession session{kit.kit, board.fs, children};
};

}  // namespace tw
