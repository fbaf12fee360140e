/*
 * Follows a display file from the name in a screen field to an editor started on it.
 * ChooseEditorCommand settles which command to use, FindDisplayFile turns the DOS name into a host
 * path or a problem text, and the F2 and F3 keys of PathsAndFilenames bring the two together. The
 * fixture records the programs that would be run, so the tests can inspect their arguments.
 */
#include "sysman/display_file_editor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sysman/general_editors.h"
#include "test_support/manager_fixture.h"

namespace tw {
namespace {

using ::testing::HasSubstr;

// The first candidate that is not blank wins, in the order configured, visual, editor, with vi as
// the last resort. Two spaces count as blank, so the third case falls through to ed.
TEST(DisplayFileEditor, TheEditorSettingComesFirst) {
  struct Case {
    const char* configured;
    const char* visual;
    const char* editor;
    const char* chosen;
  } cases[] = {
      {"nano -w", "vim", "ed", "nano -w"},
      {"", "vim", "ed", "vim"},
      {"  ", "", "ed", "ed"},
      {"", "", "", "vi"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChooseEditorCommand(c.configured, c.visual, c.editor), c.chosen);
}

TEST(DisplayFileEditor, TheFileOfTheField) {
  BuiltBoard board;
  struct Case {
    const char* field;
    bool graphics;
    std::string path;  // below drive C, "" when refused
    const char* problem;
  } cases[] = {
      {"C:\\PCB\\TW\\TWNEWS", false, "/PCB/TW/TWNEWS", ""},
      {"c:\\pcb\\tw\\twnews      ", true, "/PCB/TW/TWNEWSG", ""},  // G after the trimmed name
      {"C:\\PCB\\TW\\brandnew", false, "/PCB/TW/BRANDNEW", ""},    // a new file gets an upper-case name
      {"     ", false, "", "No file name in this field"},
      {"Q:\\NEWS", false, "", "Drive Q: is not mapped (TARNWICK_DRIVE_Q)"},
      {"C:\\NOWHERE\\NEWS", false, "", "No directory for C:\\NOWHERE\\NEWS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    DisplayFileTarget t = FindDisplayFile(board.fs, c.field, c.graphics);
    EXPECT_EQ(t.problem, c.problem);
    // A refused field must leave the host path empty as well as set the problem.
    EXPECT_EQ(t.hostPath, c.path.empty() ? "" : board.layout.driveC + c.path);
  }
}

TEST(DisplayFileEditor, F2AndF3RunTheEditorOnTheTerminal) {
  ManagerFixture f(ManagerBoardOptions(), ManagerEnvironment{"", "", "myedit --cp437"});
  // NEWUSER is the fifth field: F2 there, then F3 on NEWS.
  EXPECT_TRUE(f.RunScreen(PathsAndFilenames, "{Down}{Down}{Down}{Down}{F2}{Down}{F3}{Esc}"));
  ASSERT_EQ(f.children.runs().size(), 2u);
  // The command is split into separate arguments and the file's host path is added as the last
  // one.
  EXPECT_EQ(f.children.runs()[0].argv,
            (std::vector<std::string>{"myedit", "--cp437", f.board.layout.driveC + "/PCB/TW/TWNEWUSR"}));
  // F3 picks the graphics version, hence the G at the end of TWNEWS.
  EXPECT_EQ(f.children.runs()[1].argv.back(), f.board.layout.driveC + "/PCB/TW/TWNEWSG");
  EXPECT_TRUE(f.children.runs()[0].shell);  // in the foreground on the terminal
  EXPECT_EQ(f.kit.console.releases(), 2);   // the terminal given away, then taken back

  ManagerFixture blank;
  blank.session.config.general.menuFile.clear();
  std::string hint;
  // The hook keeps the latest text of the hint row, so the message can be examined after the run.
  blank.kit.kit.SetIdleHook([&] { hint = blank.Row(23); });
  EXPECT_FALSE(blank.RunScreen(PathsAndFilenames, "{Down}{Down}{Down}{Down}{Down}{Down}{F2}"));
  EXPECT_TRUE(blank.children.runs().empty());
  EXPECT_THAT(hint, HasSubstr("No file name in this field")) << hint;
  // F2 elsewhere runs nothing.
  ManagerFixture elsewhere;
  EXPECT_TRUE(elsewhere.RunScreen(PathsAndFilenames, "{F2}{F3}{Esc}"));
  EXPECT_TRUE(elsewhere.children.runs().empty());
}

TEST(DisplayFileEditor, TheEditorOfTarnwickCfg) {
  BoardOptions o = ManagerBoardOptions();
  ManagerFixture f(o, ManagerEnvironment{"", "vim", "ed"});
  EXPECT_EQ(f.session.editorCommand, "vim");
  f.board.tmp.WriteFile("board/c/PCB/TARNWICK.CFG", "BOARDID = DEMO\nEDITOR = joe -asis\n");
  // The file was written after the fixture had loaded its settings, so they must be loaded again.
  // EDITOR in TARNWICK.CFG then outranks vim.
  ASSERT_TRUE(LoadManagerFiles(f.session, ManagerEnvironment{"", "vim", "ed"}).ok());
  EXPECT_EQ(f.session.editorCommand, "joe -asis");
}

}  // namespace
}  // namespace tw
