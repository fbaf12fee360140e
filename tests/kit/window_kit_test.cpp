/*
 * Exercises the window layer cell by cell: windows are opened, written to and closed on the kit's
 * ScreenModel, and the fixture reads back the resulting characters, attributes and rows. Open
 * windows form a stack; window printing uses the coordinates of the top one, and closing it
 * uncovers what was there before. Later tests turn to input: keys queued through the fixture come
 * out of WaitKey, past the idle hook and the hot keys, until none are left and KitEnd is thrown.
 * Expected characters are code page 437 bytes.
 */
#include "kit/window_kit.h"

#include <gtest/gtest.h>

#include "platform/key_decoder.h"
#include "test_support/kit_fixture.h"

namespace tw {
namespace {

TEST(WindowKit, EachBorderStyle) {
  struct Case {
    int border;
    const char* corners;  // top left, top right, bottom left, bottom right
    uint8_t horizontal, vertical;
  } cases[] = {
      {kBorderSingle, "\xDA\xBF\xC0\xD9", 0xC4, 0xB3},      {kBorderDouble, "\xC9\xBB\xC8\xBC", 0xCD, 0xBA},
      {kBorderDoubleSides, "\xD6\xB7\xD3\xBD", 0xC4, 0xBA}, {kBorderDoubleTop, "\xD5\xB8\xD4\xBE", 0xCD, 0xB3},
      {kBorderBlock, "\xDB\xDB\xDB\xDB", 0xDB, 0xDB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.border);
    KitFixture f;
    // Top row, left column, bottom row and right column, all inclusive: 5 rows of 8 columns, which
    // leave 3 by 6 inside a border.
    f.kit.OpenWindow(2, 3, 6, 10, c.border, 0x1F, 0x17);
    EXPECT_EQ(f.Char(2, 3), static_cast<uint8_t>(c.corners[0]));
    EXPECT_EQ(f.Char(2, 10), static_cast<uint8_t>(c.corners[1]));
    EXPECT_EQ(f.Char(6, 3), static_cast<uint8_t>(c.corners[2]));
    EXPECT_EQ(f.Char(6, 10), static_cast<uint8_t>(c.corners[3]));
    EXPECT_EQ(f.Char(2, 4), c.horizontal);
    EXPECT_EQ(f.Char(6, 9), c.horizontal);
    EXPECT_EQ(f.Char(3, 3), c.vertical);
    EXPECT_EQ(f.Char(5, 10), c.vertical);
    EXPECT_EQ(f.Attr(2, 3), 0x1F);
    EXPECT_EQ(f.Attr(3, 4), 0x17);  // the inside in the fill attribute
    EXPECT_EQ(f.kit.WindowRows(), 3);
    EXPECT_EQ(f.kit.WindowColumns(), 6);
    f.kit.PrintInWindow(0, 0, 0x1E, "x");
    EXPECT_EQ(f.Char(3, 4), 'x');  // window rows and columns start inside the border
  }
  KitFixture none;
  // Without a border the fill attribute reaches the corner, and all 5 rows from 2 to 6 can be
  // used.
  none.kit.OpenWindow(2, 3, 6, 10, kBorderNone, 0x1F, 0x17);
  EXPECT_EQ(none.Char(2, 3), ' ');
  EXPECT_EQ(none.Attr(2, 3), 0x17);
  EXPECT_EQ(none.kit.WindowRows(), 5);
  none.kit.PrintInWindow(0, 0, 0x1E, "x");
  EXPECT_EQ(none.Char(2, 3), 'x');
}

TEST(WindowKit, WindowsStackAndCloseRestoresWhatTheyCovered) {
  KitFixture f;
  f.kit.PrintAt(3, 0, 0x07, "underneath the windows");
  f.kit.screen().SetCursor({3, 5});
  ScreenModel before = f.kit.screen();
  f.kit.OpenWindow(2, 2, 8, 30, kBorderDouble, 0x1F, 0x1F);
  f.kit.PrintInWindow(1, 1, 0x1E, "first");
  ScreenModel withFirst = f.kit.screen();
  // Overlaps the first window in rows 4 to 8 and columns 10 to 30, so closing it must bring back
  // that window's cells and not the screen below.
  f.kit.OpenWindow(4, 10, 10, 40, kBorderSingle, 0x4F, 0x4F);
  f.kit.SetWindowCursor(1, 1);
  EXPECT_EQ(f.kit.WindowCount(), 2u);
  f.kit.CloseWindow();
  EXPECT_EQ(f.kit.screen().Rows(), withFirst.Rows());
  for (int row = 0; row < kScreenRows; ++row)
    EXPECT_EQ(f.kit.screen().AttributeRuns(row), withFirst.AttributeRuns(row));
  f.kit.CloseWindow();
  EXPECT_EQ(f.kit.screen().Rows(), before.Rows());
  EXPECT_EQ(f.kit.screen().AttributeRuns(3), before.AttributeRuns(3));
  EXPECT_EQ(f.kit.screen().Cursor(), (ScreenPos{3, 5}));
  f.kit.CloseWindow();  // nothing left to close
  EXPECT_EQ(f.kit.WindowCount(), 0u);
}

TEST(WindowKit, TextIsCutAtTheWindowAndCentred) {
  KitFixture f;
  f.kit.OpenWindow(0, 0, 4, 9, kBorderSingle, 0x07, 0x07);  // 8 columns inside
  f.kit.PrintInWindow(0, 5, 0x0E, "abcdef");
  EXPECT_EQ(f.Row(1).substr(0, 10), "\xB3     abc\xB3");
  f.kit.CentreInWindow(1, 0x0E, "ab");
  EXPECT_EQ(f.Row(2).substr(0, 10), "\xB3   ab   \xB3");
  f.kit.CentreInWindow(2, 0x0E, "a longer text");
  // The literal is split because a hex escape takes all hex digits after it: an a right behind B3
  // would become part of the number.
  EXPECT_EQ(f.Row(3).substr(0, 10),
            "\xB3"
            "a longer\xB3");
  f.kit.PrintInWindow(3, 0, 0x0E, "below");  // past the last row
  EXPECT_EQ(f.Row(4).substr(0, 10), "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9");
}

TEST(WindowKit, WindowPrintWrapsAndScrolls) {
  KitFixture f;
  f.kit.OpenWindow(0, 0, 3, 6, kBorderSingle, 0x07, 0x1F);  // 2 rows of 5
  f.kit.SetWindowCursor(1, 0);
  // The newline in the last row scrolls ab up; 12345 fills the row, and the 6 scrolls once more,
  // pushing ab out. The cursor ends behind 67 at window row 1, column 2, which is screen row 2,
  // column 3.
  f.kit.WindowPrint("ab\n1234567");
  EXPECT_EQ(f.Row(1).substr(1, 5), "12345");
  EXPECT_EQ(f.Row(2).substr(1, 5), "67   ");
  EXPECT_EQ(f.Attr(2, 1), 0x1F);
  EXPECT_EQ(f.kit.screen().Cursor(), (ScreenPos{2, 3}));
}

TEST(WindowKit, HorizontalLinesJoinTheBorder) {
  struct Case {
    int window, line;
    uint8_t left, middle, right;
  } cases[] = {
      {kBorderDoubleSides, kBorderDoubleSides, 0xC7, 0xC4, 0xB6}, {kBorderSingle, kBorderSingle, 0xC3, 0xC4, 0xB4},
      {kBorderDouble, kBorderDouble, 0xCC, 0xCD, 0xB9},           {kBorderSingle, kBorderDouble, 0xC6, 0xCD, 0xB5},
      {kBorderNone, kBorderDoubleSides, ' ', 0xC4, ' '},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window * 10 + c.line);
    KitFixture f;
    f.kit.OpenWindow(4, 5, 23, 74, c.window, 0x04, 0x04);
    int width = f.kit.WindowColumns();
    f.kit.DrawHorizontalLine(1, 0, width, c.line, 0x04);
    // Window row 1 is screen row 4 + 1, and one more when a border takes the first row.
    int row = c.window == kBorderNone ? 5 : 6;
    int inset = c.window == kBorderNone ? 0 : 1;
    EXPECT_EQ(f.Char(row, 5 + inset), c.middle);
    if (c.window != kBorderNone) {
      EXPECT_EQ(f.Char(row, 5), c.left);
      EXPECT_EQ(f.Char(row, 74), c.right);
      EXPECT_EQ(f.Char(row, 40), c.middle);
    }
  }
  // A line that stops short of the border leaves it alone.
  KitFixture f;
  f.kit.OpenWindow(0, 0, 24, 79, kBorderDouble, 0x01, 0x01);
  // The window is 78 columns wide inside; its columns 1 to 76 are screen columns 2 to 77, which
  // leaves a blank on each side.
  f.kit.DrawHorizontalLine(16, 1, 76, kBorderDoubleSides, 0x04);
  EXPECT_EQ(f.Char(17, 0), 0xBA);
  EXPECT_EQ(f.Char(17, 1), ' ');
  EXPECT_EQ(f.Char(17, 2), 0xC4);
  EXPECT_EQ(f.Char(17, 77), 0xC4);
  EXPECT_EQ(f.Char(17, 78), ' ');
}

TEST(WindowKit, HotKeysRunTheirActionAndAreHandedOn) {
  KitFixture f;
  int runs = 0, idles = 0;
  f.kit.SetIdleHook([&] { ++idles; });
  f.kit.SetHotKey(kKeyF2, [&] {
    ++runs;
    EXPECT_EQ(f.kit.WaitKey(), kKeyF2);  // hot keys rest while one runs
  });
  // The first F2 starts the action, which reads the second F2 itself without starting again; the
  // outer WaitKey then still returns the first. The third comes after the action has been removed
  // and is an ordinary key, so runs stays at 1.
  f.Keys({'a', kKeyF2, kKeyF2, kKeyF2});
  EXPECT_EQ(f.kit.WaitKey(), 'a');
  EXPECT_EQ(f.kit.WaitKey(), kKeyF2);
  EXPECT_EQ(runs, 1);
  f.kit.SetHotKey(kKeyF2, {});
  EXPECT_EQ(f.kit.WaitKey(), kKeyF2);
  EXPECT_EQ(runs, 1);
  EXPECT_GE(idles, 3);
  EXPECT_THROW(f.kit.WaitKey(), KitEnd);
}

TEST(WindowKit, ShiftStateAndTimes) {
  KitFixture f;
  EXPECT_FALSE(f.kit.ShiftState().insert);
  f.kit.ToggleInsertMode();
  EXPECT_TRUE(f.kit.ShiftState().insert);
  EXPECT_FALSE(f.kit.ShiftState().caps.has_value());
  f.console.SetLocks({true, false});
  EXPECT_EQ(f.kit.ShiftState().caps, true);
  EXPECT_EQ(f.kit.ShiftState().num, false);

  // The year keeps two digits and the clock has 12 hours: 17 becomes 05, and both 0 and 12 become
  // 12.
  struct Case {
    LocalTime t;
    const char* date;
    const char* time;
  } cases[] = {
      {{2026, 12, 23, 17, 34, 56}, "12-23-26", "05:34:56"},
      {{2000, 1, 2, 0, 5, 9}, "01-02-00", "12:05:09"},
      {{1999, 7, 4, 12, 0, 0}, "07-04-99", "12:00:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateString(c.t), c.date);
    EXPECT_EQ(TimeString(c.t), c.time);
  }
}

TEST(WindowKit, RunOutsideGivesTheTerminalAwayAndShowsAgain) {
  KitFixture f;
  bool ran = false;
  int shows = f.console.shows();
  f.kit.RunOutside([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(f.console.releases(), 1);
  EXPECT_GT(f.console.shows(), shows);
}

}  // namespace
}  // namespace tw
