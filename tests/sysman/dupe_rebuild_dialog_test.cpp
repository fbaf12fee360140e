// The rebuild dialog of the main menu driven by keys on a demo board.
#include "sysman/dupe_rebuild_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support/manager_fixture.h"

namespace tw {
namespace {

using ::testing::HasSubstr;

// Joins the rows with line ends, so a searched text is found only if it stands within a single
// row.
std::string ScreenText(const ManagerFixture& f) {
  std::string out;
  for (int r = 0; r < kScreenRows; ++r) out += f.Row(r) + "\n";
  return out;
}

TEST(DupeRebuildDialogTest, BuildsOnlyWhenConfirmed) {
  struct Case {
    const char* keys;
    bool built;
  };
  // Yes is the preset answer: Enter or PgDn alone builds the index, and only n or Esc prevents it.
  const Case cases[] = {{"{Enter}", true}, {"{PgDn}", true}, {"y{Enter}", true}, {"n{Enter}", false}, {"{Esc}", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // The fixture is new for each case, so an index built by an earlier case cannot make a later
    // one look built.
    ManagerFixture f;
    const std::string index = f.board.layout.conferences[2].messageBaseHost + ".MDX";  // the one checked
    EXPECT_TRUE(f.RunScreen(DupeRebuildDialog, c.keys));
    EXPECT_EQ(std::filesystem::exists(index), c.built);
    EXPECT_THAT(f.Row(1), HasSubstr("Tarnwick System Manager"));  // the title back
  }
}

TEST(DupeRebuildDialogTest, AFailureIsShownWithTheProgressLines) {
  ManagerFixture f;
  f.session.config.conferences[4].SetFlag(kConfCheckDupes, true);
  // A directory under the index's name cannot be replaced by renaming a file onto it, and the
  // entry inside keeps it from being empty. Conference 2 is built first, so its progress line must
  // still be visible beside the failure of conference 4.
  std::filesystem::create_directories(f.board.layout.conferences[4].messageBaseHost + ".MDX/KEPT");
  EXPECT_FALSE(f.RunScreen(DupeRebuildDialog, "{Enter}"));  // the message waits for a key
  const std::string shown = ScreenText(f);
  EXPECT_THAT(shown, HasSubstr("Building: (2) Programming")) << shown;
  EXPECT_THAT(shown, HasSubstr("Messages Found")) << shown;
  EXPECT_THAT(shown, HasSubstr("Building: (4) Newcomers")) << shown;
  EXPECT_THAT(shown, HasSubstr("FAILED: cannot rename")) << shown;
  EXPECT_THAT(shown, HasSubstr("could not be built")) << shown;
}

}  // namespace
}  // namespace tw
