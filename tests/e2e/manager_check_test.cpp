// The real sysman started by name on a board, as the sysop starts it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "e2e/door_run.h"

namespace tw {
namespace {

using ::testing::HasSubstr;

TEST(ManagerCheck, ReportsTheBoardsFiles) {
  BoardOptions o;
  o.conferences = 4;
  o.messagesPerConference = 2;
  DoorRun run(o, false);
  auto sysman = run.StartProgram("sysman", {"check"});
  ASSERT_EQ(sysman->Wait(), 0) << sysman->Output();
  const std::string& out = sysman->Output();
  EXPECT_THAT(out, HasSubstr("Tarnwick System Manager")) << out;
  EXPECT_THAT(out, HasSubstr("conferences:   4")) << out;
}

TEST(ManagerCheck, MissingHostConfigurationEndsWithItsExitCode) {
  BoardOptions o;
  o.conferences = 1;
  o.messagesPerConference = 0;
  DoorRun run(o, false);
  std::remove(run.layout.hostConfig.c_str());
  auto sysman = run.StartProgram("sysman", {"check"});
  EXPECT_EQ(sysman->Wait(), 3) << sysman->Output();
}

}  // namespace
}  // namespace tw
