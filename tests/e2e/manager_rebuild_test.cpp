// The real `sysman rebuild-dupes`, as cron starts it in the node directory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/door_run.h"
#include "shared/dupe_index.h"

namespace tw {
namespace {

using ::testing::HasSubstr;

// Conferences count from 0, so four of them give indexes 0 to 3: the tests use 2, which is checked
// for duplicates, and 1, which is not.
BoardOptions SmallBoard() {
  BoardOptions o;
  o.conferences = 4;
  o.messagesPerConference = 12;
  return o;
}

TEST(ManagerRebuildDupes, PrintsItsProgressAndBuildsTheCheckedConferences) {
  DoorRun run(SmallBoard(), false);
  const BoardConference& checked = run.layout.conferences[2];  // the demo board checks duplicates there
  auto sysman = run.StartProgram("sysman", {"rebuild-dupes"});
  ASSERT_EQ(sysman->Wait(), 0) << sysman->Output();
  EXPECT_THAT(sysman->Output(), HasSubstr("  Building: (2) " + checked.name)) << sysman->Output();
  EXPECT_THAT(sysman->Output(), HasSubstr(" Messages Found")) << sysman->Output();
  EXPECT_TRUE(std::filesystem::exists(checked.messageBaseHost + ".MDX"));
  // Conference 1 is the counter-case: a rebuild that indexed every base whatever its setting would
  // pass the lines above and fail here.
  EXPECT_FALSE(std::filesystem::exists(run.layout.conferences[1].messageBaseHost + ".MDX"));
}

TEST(ManagerRebuildDupes, AnIndexThatCannotBeWrittenEndsNonZero) {
  DoorRun run(SmallBoard(), false);
  // A directory standing at the index's own name makes the final rename fail, since a file cannot
  // replace a directory, even for root. KEPT leaves it non-empty, so a plain remove cannot clear
  // it either.
  std::filesystem::create_directories(run.layout.conferences[2].messageBaseHost + ".MDX/KEPT");
  auto sysman = run.StartProgram("sysman", {"rebuild-dupes"});
  EXPECT_EQ(sysman->Wait(), 1) << sysman->Output();
  EXPECT_THAT(sysman->Output(), HasSubstr("FAILED: cannot rename")) << sysman->Output();
}

}  // namespace
}  // namespace tw
