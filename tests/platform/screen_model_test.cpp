/*
 * Exercises the in-memory 25 x 80 screen: writing, filling, scrolling, and saving and restoring
 * areas, all clipped or refused at the edges. Rows and columns count from 0, and a rectangle is
 * top, left, bottom, right with both ends included. Results are read back as text or as runs of
 * attributes; Rows drops trailing blanks, while RowText keeps all 80 columns.
 */
#include "platform/screen_model.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(ScreenModel, StartsBlankInLightGrey) {
  ScreenModel s;
  EXPECT_EQ(s.At(24, 79), (Cell{' ', 0x07}));
  EXPECT_EQ(s.AttributeRuns(0), "07*80");
  EXPECT_EQ(s.Cursor(), (ScreenPos{0, 0}));
}

TEST(ScreenModel, WritesOutsideTheScreenAreIgnored) {
  ScreenModel s;
  uint64_t g = s.Generation();
  s.Put(25, 0, 'x', 0x1F);
  s.Put(0, 80, 'x', 0x1F);
  s.Put(-1, 0, 'x', 0x1F);
  s.Fill({30, 0, 40, 79}, 'x', 0x1F);
  // Writes that hit no cell leave the generation alone, so they do not count as a change.
  EXPECT_EQ(s.Generation(), g);
  s.PutText(0, 78, "abcd", 0x1F);  // cut at the end of the row, no wrap onto row 1
  EXPECT_EQ(s.RowText(0).substr(78), "ab");
  EXPECT_EQ(s.Rows()[1], "");
  s.Fill({23, 75, 40, 100}, '#', 0x4E);  // clipped to the screen
  EXPECT_EQ(s.Rows()[24], std::string(75, ' ') + "#####");
  EXPECT_EQ(s.AttributeRuns(24), "07*75 4E*5");
  s.SetCursor({99, 99});
  // The cursor may stand at column 80, one past the last cell.
  EXPECT_EQ(s.Cursor(), (ScreenPos{24, 80}));
}

TEST(ScreenModel, ScrollMovesOnlyTheRectangle) {
  ScreenModel s;
  for (int row = 0; row < 5; ++row) s.PutText(row, 0, std::string(10, static_cast<char>('a' + row)), 0x07);
  s.ScrollUp({1, 2, 3, 5}, 1, 0x1F);
  auto rows = s.Rows();
  EXPECT_EQ(rows[0], "aaaaaaaaaa");
  // Only columns 2 to 5 take the letters of the row below.
  EXPECT_EQ(rows[1], "bbccccbbbb");
  EXPECT_EQ(rows[2], "ccddddcccc");
  EXPECT_EQ(rows[3], "dd    dddd");
  EXPECT_EQ(rows[4], "eeeeeeeeee");
  EXPECT_EQ(s.AttributeRuns(3), "07*2 1F*4 07*74");
  s.ScrollUp({0, 0, 4, 79}, 99, 0x07);  // more lines than the rectangle: all blank
  EXPECT_EQ(s.Rows()[0], "");
}

TEST(ScreenModel, SaveAndRestoreAnArea) {
  ScreenModel s;
  s.PutText(2, 0, "keep me", 0x1E);
  s.SetCursor({5, 6});
  SavedArea saved = s.Save({2, 0, 3, 79});
  s.Fill({0, 0, 24, 79}, 'x', 0x4E);
  s.SetCursor({0, 0});
  s.Restore(saved);
  EXPECT_EQ(s.Rows()[2], "keep me");
  EXPECT_EQ(s.AttributeRuns(2), "1E*7 07*73");
  EXPECT_EQ(s.RowText(1), std::string(80, 'x'));  // outside the area stays as it is
  EXPECT_EQ(s.Cursor(), (ScreenPos{5, 6}));
}

TEST(ScreenModel, RestoreRefusesAnAreaThatDoesNotFit) {
  ScreenModel s;
  SavedArea bogus;
  bogus.rect = {20, 0, 30, 79};  // reaches below the screen
  // The count is right for 11 rows, so the position alone gets it refused.
  bogus.cells.assign(11 * 80, Cell{'x', 0x1F});
  s.Restore(bogus);
  EXPECT_EQ(s.Rows()[20], "");
  bogus.rect = {0, 0, 1, 79};  // fewer cells than the rectangle holds
  // Two full rows would need 160 cells.
  bogus.cells.assign(10, Cell{'x', 0x1F});
  s.Restore(bogus);
  EXPECT_EQ(s.Rows()[0], "");
}

}  // namespace
}  // namespace tw
