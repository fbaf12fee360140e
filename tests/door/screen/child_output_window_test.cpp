/*
 * Checks the framed window that shows a child's output on top of the screen. The fixture fills the
 * screen with rows that differ in letter and colour and keeps a copy, so the tests can see both
 * what the window covers and what it must leave or bring back. The order is Open with a title, Put
 * for output, then Close, which restores the screen. Text enters on the bottom line of a text area
 * of nine rows by 72 columns and scrolls up from there.
 */
#include "door/screen/child_output_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tw {
namespace {

// Rows 2-13 as the window leaves them: the background's colour outside the
// frame, the frame's inside.
std::string FramedRowRuns(int row) {
  // SetUp gives each row its own number as colour, so the number printed in hex is the
  // background's attribute: row 12 gives "0C*2 1E*76 0C*2".
  char text[64];
  std::snprintf(text, sizeof text, "%02X*2 1E*76 %02X*2", row, row);
  return text;
}

class ChildWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Something to cover and bring back: every row differs.
    for (int row = 0; row < kScreenRows; ++row) {
      screen_.PutText(row, 0, std::string(80, static_cast<char>('a' + row)), static_cast<uint8_t>(row));
    }
    screen_.SetCursor({7, 33});
    // Copied after the cursor is set, so that assigning it back also restores the cursor.
    before_ = screen_;
  }
  // The text area's nine lines, trailing blanks removed.
  std::vector<std::string> Text() const {
    std::vector<std::string> lines;
    for (int row = kChildTextArea.top; row <= kChildTextArea.bottom; ++row) {
      std::string line = screen_.RowText(row).substr(kChildTextArea.left, 72);
      // For a blank line find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole line
      // is erased.
      line.erase(line.find_last_not_of(' ') + 1);
      lines.push_back(line);
    }
    return lines;
  }
  // Puts empty lines above the expected ones, since output fills the area from the bottom. It
  // takes at most nine lines, as the unsigned subtraction would wrap with more.
  static std::vector<std::string> Bottom(std::vector<std::string> lines) {
    lines.insert(lines.begin(), 9 - lines.size(), "");
    return lines;
  }

  ScreenModel screen_;
  ScreenModel before_;
  ChildOutputWindow window_{screen_};
};

TEST_F(ChildWindow, FrameAndTitle) {
  window_.Open(FrameTitle(" File Send of: TWK.QWK  Bytes: 1234  Using: Zmodem "));
  std::string top = screen_.RowText(2);
  EXPECT_EQ(top.substr(0, 2), "cc");  // columns outside the frame stay
  EXPECT_EQ(top.substr(2, 4), "\xDA\xC4\xC4\xC4");
  // 53 is the title's 51 characters with a frame character on either side; 6 + 53 = 59 is where
  // the plain frame line goes on.
  EXPECT_EQ(top.substr(6, 53), "\xB4 File Send of: TWK.QWK  Bytes: 1234  Using: Zmodem \xC3");
  EXPECT_EQ(top.substr(59), std::string(18, '\xC4') + "\xBF" + "cc");
  EXPECT_EQ(screen_.RowText(3), "dd\xB3" + std::string(74, ' ') + "\xB3" + "dd");
  EXPECT_EQ(screen_.RowText(13), "nn\xC0" + std::string(74, '\xC4') + "\xD9" + "nn");
  for (int row = 2; row <= 13; ++row) EXPECT_EQ(screen_.AttributeRuns(row), FramedRowRuns(row)) << row;
  EXPECT_EQ(screen_.RowText(1), before_.RowText(1));
  EXPECT_EQ(screen_.RowText(14), before_.RowText(14));
  EXPECT_EQ(screen_.Cursor(), (ScreenPos{7, 33}));  // put back after drawing
  EXPECT_EQ(window_.OutputPosition(), (ScreenPos{12, 4}));
}

TEST_F(ChildWindow, LongTitleIsCutAtTheEndOfTheRow) {
  window_.Open(FrameTitle(std::string(90, 'T')));
  // From column 7 there is room for 73 of the 90 letters. They run over the corner of the frame
  // and the background beside it, but don't wrap to the next row.
  EXPECT_EQ(screen_.RowText(2).substr(6), "\xB4" + std::string(73, 'T'));
  EXPECT_EQ(screen_.RowText(3), "dd\xB3" + std::string(74, ' ') + "\xB3" + "dd");
}

struct OutputCase {
  const char* name;
  std::string output;
  std::vector<std::string> bottomLines;  // the last lines of the text area
  ScreenPos position;
};

// Positions are screen columns, with the area's left edge at 4. Column 75 is where the position
// stops, and characters arriving there are dropped, so case 4 keeps 71 of its 100 x. In case 6 the
// 66 y end at column 70, the tab would go to 76 but stops at 75, and the z is lost. Tabs count
// from the area's edge: in case 5 the b lands at 4 + 8 = 12.
const OutputCase kOutputCases[] = {
    {"1 enters at the bottom", "hello", {"hello"}, {12, 9}},
    {"2 LF scrolls up", "hello\r\nworld", {"hello", "world"}, {12, 9}},
    {"3 LF keeps the column", "ab\ncd", {"ab", "  cd"}, {12, 8}},
    {"4 long line cut at column 75", std::string(100, 'x') + "\r\nnext", {std::string(71, 'x'), "next"}, {12, 8}},
    {"5 tab stops from the left edge", "a\tb\tc", {"a       b       c"}, {12, 21}},
    {"6 tab near the right edge", std::string(66, 'y') + "\tz", {std::string(66, 'y')}, {12, 75}},
    {"7 backspace", "abc\b\bX", {"aX"}, {12, 6}},
    {"8 backspace stops at the left edge", "a\b\b\bX", {"X"}, {12, 5}},
    {"9 bell ignored", "a\ab", {"ab"}, {12, 6}},
    {"10 other bytes are glyphs",
     "\f\x1b[2J\x1b"
     "c",
     {"\f\x1b[2J\x1b"
      "c"},
     {12, 11}},
    {"11 CR rewrites the line", "12345\rab", {"ab345"}, {12, 6}},
};

TEST_F(ChildWindow, Output) {
  for (const OutputCase& c : kOutputCases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the filled screen with a window of its own, so neither text nor
    // position carries over.
    screen_ = before_;
    ChildOutputWindow window(screen_);
    window.Open(FrameTitle(" T "));
    window.Put(c.output);
    EXPECT_EQ(Text(), Bottom(c.bottomLines));
    EXPECT_EQ(window.OutputPosition(), c.position);
    EXPECT_EQ(screen_.Cursor(), c.position);
    // Never past the text area: the frame around it stays whole.
    EXPECT_EQ(screen_.RowText(3), "dd\xB3" + std::string(74, ' ') + "\xB3" + "dd");
    for (int row = 4; row <= 12; ++row) {
      // Column 76 is the blank margin between the text area and the frame at 77, so text running
      // too far would show here first.
      EXPECT_EQ(screen_.At(row, 76).ch, ' ');
      EXPECT_EQ(screen_.At(row, 77).ch, 0xB3);
    }
  }
}

TEST_F(ChildWindow, WrittenCellsAreBrightWhiteOnBlue) {
  window_.Open(FrameTitle(" T "));
  window_.Put("ab\tc");
  // The tab colours the cells it passes: 2 for "ab", 6 up to the tab stop and 1 for "c" make the 9
  // cells of 1F.
  EXPECT_EQ(screen_.AttributeRuns(12), "0C*2 1E*2 1F*9 1E*65 0C*2");
}

TEST_F(ChildWindow, ScrollingStaysInsideTheTextArea) {
  window_.Open(FrameTitle(" T "));
  for (int i = 1; i <= 12; ++i) window_.Put("line " + std::to_string(i) + "\r\n");
  EXPECT_EQ(Text(), (std::vector<std::string>{"line 5", "line 6", "line 7", "line 8", "line 9", "line 10", "line 11",
                                              "line 12", ""}));
  EXPECT_EQ(screen_.RowText(3), "dd\xB3" + std::string(74, ' ') + "\xB3" + "dd");
  EXPECT_EQ(screen_.RowText(13), "nn\xC0" + std::string(74, '\xC4') + "\xD9" + "nn");
  EXPECT_EQ(screen_.AttributeRuns(12), "0C*2 1E*2 1F*72 1E*2 0C*2");  // the new line in the window colour
}

TEST_F(ChildWindow, CloseBringsBackTheScreenAndCursor) {
  window_.Open(FrameTitle(" T "));
  window_.Put("some output\r\nmore\b\t");
  window_.Close();
  EXPECT_FALSE(window_.IsOpen());
  // Compares the whole screen and not just the window's rows, so damage outside the frame would
  // show as well.
  for (int row = 0; row < kScreenRows; ++row) {
    EXPECT_EQ(screen_.RowText(row), before_.RowText(row)) << row;
    EXPECT_EQ(screen_.AttributeRuns(row), before_.AttributeRuns(row)) << row;
  }
  EXPECT_EQ(screen_.Cursor(), (ScreenPos{7, 33}));
  window_.Put("late output");  // after Close nothing is drawn
  EXPECT_EQ(screen_.RowText(12), before_.RowText(12));
}

}  // namespace
}  // namespace tw
