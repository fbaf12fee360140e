// The rebuild dialog of the main menu driven by keys on a demo board.
#include "sysman/dupe_rebuild_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support/manager_fixture.h"

namespace tw {
namespace {

// Joins the rows with line ends so that a text can be looked for without knowing its row.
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
  // The bare {Enter} builds, so yes is the answer already standing in the dialog; "n" changes it,
  // and {Esc} leaves without building.
  const Case cases[] = {{"{Enter}", true}, {"{PgDn}", true}, {"y{Enter}", true}, {"n{Enter}", false}, {"{Esc}", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ManagerFixture f;
    const std::string index = f.board.layout.conferences[2].messageBaseHost + ".MDX";  // the one checked
    EXPECT_TRUE(f.RunScreen(DupeRebuildDialog, c.keys));
    // The new board of each case starts without this index, so finding it afterwards means the
    // dialog built it.
    EXPECT_EQ(std::filesystem::exists(index), c.built);
    EXPECT_NE(f.Row(1).find("Tarnwick System Manager"), std::string::npos);  // the title back
  }
}

TEST(DupeRebuildDialogTest, AFailureIsShownWithTheProgressLines) {
  ManagerFixture f;
  f.session.config.conferences[4].SetFlag(kConfCheckDupes, true);
  // A directory with something in it stands where the index of conference 4 belongs, so renaming
  // the new index onto it must fail, after conference 2 has been built.
  std::filesystem::create_directories(f.board.layout.conferences[4].messageBaseHost + ".MDX/KEPT");
  EXPECT_FALSE(f.RunScreen(DupeRebuildDialog, "{Enter}"));  // the message waits for a key
  const std::string shown = ScreenText(f);
  EXPECT_NE(shown.find("Building: (2) Programming"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Messages Found"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Building: (4) Newcomers"), std::string::npos) << shown;
  EXPECT_NE(shown.find("FAILED: cannot rename"), std::string::npos) << shown;
  EXPECT_NE(shown.find("could not be built"), std::string::npos) << shown;
}

}  // namespace
}  // namespace tw
