/*
 * Checks the state the manager starts from: switches, the box setting, the colour table, the
 * board's files and the bottom status line. Building a ManagerFixture already loads its demo board
 * into the session, so the loading tests change or remove a file afterwards and call the reading
 * function again. Screen tests run with no keys and then read rows of the painted screen.
 */
#include "sysman/manager_startup.h"

#include <gtest/gtest.h>

#include "test_support/manager_fixture.h"

namespace tw {
namespace {

TEST(ManagerStartup, SwitchesAndBox) {
  // A switch must be a whole argument with a dash: -S and -s both count, while /S and the joined
  // -SB turn nothing on.
  struct Case {
    std::vector<std::string> args;
    bool snow, bios;
  } cases[] = {
      {{"-S"}, true, false},  {{"-s"}, true, false},        {{"-b", "-S"}, true, true},
      {{"/S"}, false, false}, {{"-SB", "x"}, false, false},
  };
  for (const auto& c : cases) {
    ManagerFixture f;
    ParseManagerArguments(c.args, f.session);
    EXPECT_EQ(f.session.snowFree, c.snow);
    EXPECT_EQ(f.session.biosOutput, c.bios);
  }
  EXPECT_TRUE(IsNoBoxSetting("NO"));
  EXPECT_TRUE(IsNoBoxSetting("no"));
  EXPECT_FALSE(IsNoBoxSetting("NONE"));
  EXPECT_FALSE(IsNoBoxSetting(""));
}

TEST(ManagerStartup, NoBoxModeHasNoBordersStatusLineOrHelpLabel) {
  ManagerFixture f(ManagerBoardOptions(), ManagerEnvironment{"No", "", ""});
  EXPECT_TRUE(f.session.noBox);
  EXPECT_FALSE(f.Run(""));
  EXPECT_EQ(f.Row(0)[0], ' ');
  EXPECT_EQ(f.Row(24), std::string(80, ' '));
  // Without boxes a single border becomes none, but the block border is kept.
  EXPECT_EQ(f.session.Border(kBorderSingle), kBorderNone);
  EXPECT_EQ(f.session.Border(kBorderBlock), kBorderBlock);
}

// The table has 23 entries. Bytes past the 23rd are ignored, and a short file replaces only as
// many entries as it has bytes: two bytes change entries 0 and 1, and entry 22 keeps the built-in
// 0x0F.
TEST(ManagerStartup, ColourFileOverTheBuiltInColours) {
  struct Case {
    const char* name;
    std::string bytes;
    uint8_t first, last;
  } cases[] = {
      {"whole", std::string(23, '\x1F') + "more", 0x1F, 0x1F},
      {"short", "\x2F\x2E", 0x2F, 0x0F},
      {"empty", "", 0x01, 0x0F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ManagerFixture f;
    f.board.tmp.WriteFile("board/c/PCB/NODE1/PCBSM.CLR", c.bytes);
    ColourTable colours = kDefaultColours;
    ReadColourFile(f.board.fs, colours);
    EXPECT_EQ(colours[0], c.first);
    EXPECT_EQ(colours[22], c.last);
  }
}

TEST(ManagerStartup, ConferenceNamesAndAMissingHostConfiguration) {
  ManagerFixture f;
  ASSERT_EQ(f.session.conferenceNames.size(), 30u);
  EXPECT_EQ(f.session.conferenceNames[0], "Main Board");
  EXPECT_EQ(f.session.config.conferences.size(), 30u);
  f.board.tmp.WriteFile("board/c/PCB/NODE1/PCBOARD.DAT", "");
  std::remove((f.board.layout.nodeDir + "/PCBOARD.DAT").c_str());
  // Loading into a filled session must still fail with the exit code for this cause.
  Status failed = LoadManagerFiles(f.session, {});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.failure().exitCode, kExitNoHostConfig);
}

TEST(ManagerStartup, WithoutTarnwickDatOneIsCreated) {
  ManagerFixture f;
  std::remove(f.board.layout.doorConfig.c_str());
  ASSERT_TRUE(LoadManagerFiles(f.session, {}).ok());
  EXPECT_TRUE(f.board.tmp.Exists("board/c/PCB/NODE1/TARNWICK.DAT"));
  EXPECT_EQ(f.session.config.header.networkCount, 1);
}

TEST(StatusLine, TimeDateAndLocks) {
  ManagerFixture f;
  // Locks and insert mode are set before the run, because the row is read as it was painted during
  // it.
  f.kit.console.SetLocks({true, false});
  f.kit.kit.ToggleInsertMode();
  EXPECT_FALSE(f.Run(""));
  EXPECT_EQ(f.Row(24).substr(3, 10), " 05:34:56 ");
  EXPECT_EQ(f.Row(24).substr(17, 10), " 12-23-26 ");
  EXPECT_EQ(f.Row(24).substr(47, 31), " caps: ON   num: OFF  ins: ON  ");
}

}  // namespace
}  // namespace tw
