// The guest-demo listener's wrapper, run as the listener runs it for each
// connection (the connection on its standard input and output): two callers
// at once each get a node of their own, a third hears that no node is free,
// and a board whose node would start the sysop's call is refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "e2e/door_run.h"
#include "test_support/temp_dir.h"

namespace tw {
namespace {

using ::testing::HasSubstr;

struct Listener {
  TempDir tmp;
  BoardLayout layout;

  explicit Listener(bool sysop = false) {
    BoardOptions o = RemoteCallerBoard();
    o.dir = tmp.Path("board");
    o.multiNode = true;
    o.nodes = 2;
    o.sysop = sysop;
    layout = BuildBoard(o);
  }
  std::unique_ptr<PtySession> Connect() const {
    return std::make_unique<PtySession>(
        std::vector<std::string>{"/bin/bash", std::string(TW_SOURCE_DIR) + "/examples/guest-demo/tarnwick-guest"},
        std::map<std::string, std::string>{{"TW_BOARD", layout.root}, {"TW_BIN", TW_BIN_DIR}, {"TW_NODES", "1 2"}},
        tmp.root());
  }
};

// The node a door runs in, from its working directory.
std::string DoorNode(const PtySession& call) {
  for (int tries = 0; tries < 50; ++tries) {
    char path[64], cwd[4096];
    std::snprintf(path, sizeof path, "/proc/%d/task/%d/children", call.pid(), call.pid());
    std::string children = ReadHostFile(path);
    if (!children.empty()) {
      std::snprintf(path, sizeof path, "/proc/%d/cwd", std::atoi(children.c_str()));
      ssize_t n = readlink(path, cwd, sizeof cwd - 1);
      if (n > 0) return std::string(cwd, static_cast<size_t>(n));
    }
    usleep(100000);
  }
  return "";
}

TEST(GuestListener, EachCallerGetsAFreeNodeAndTheThirdIsToldNoneIsFree) {
  Listener l;
  ASSERT_TRUE(l.layout.ok()) << l.layout.error;
  auto first = l.Connect();
  ASSERT_TRUE(first->WaitFor(kPause, 20000)) << first->Output();
  auto second = l.Connect();
  ASSERT_TRUE(second->WaitFor(kPause, 20000)) << second->Output();
  const std::string nodes = DoorNode(*first) + " " + DoorNode(*second);
  EXPECT_THAT(nodes, HasSubstr("/c/PCB/NODE1")) << nodes;
  EXPECT_THAT(nodes, HasSubstr("/c/PCB/NODE2")) << nodes;

  auto third = l.Connect();
  EXPECT_EQ(third->Wait(20000), 0);
  EXPECT_THAT(third->Output(), HasSubstr("All nodes are busy; please call again in a few minutes."));

  for (PtySession* call : {first.get(), second.get()}) {
    call->Send("\r");
    ASSERT_TRUE(call->WaitFor(kPrompt)) << call->Output();
    call->Send("g\r");
    ASSERT_TRUE(call->WaitFor("Thanks for Calling, ")) << call->Output();
    EXPECT_EQ(call->Wait(20000), 0);
  }
  // A node is free again once its call has ended.
  auto again = l.Connect();
  EXPECT_TRUE(again->WaitFor(kPause, 20000)) << again->Output();
}

TEST(GuestListener, ABoardWhoseCallerIsTheSysopIsRefused) {
  Listener l(true);
  ASSERT_TRUE(l.layout.ok()) << l.layout.error;
  auto call = l.Connect();
  EXPECT_EQ(call->Wait(20000), 1);
  EXPECT_THAT(call->Output(), HasSubstr("This board cannot take a guest call now."));
  EXPECT_THAT(call->Output(), ::testing::Not(HasSubstr(kPause)));
}

}  // namespace
}  // namespace tw
