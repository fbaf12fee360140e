/*
 * Feeds character streams to an AnsiInterpreter and compares what reaches the ScreenModel behind
 * it: text, colours and cursor. The fixture draws a status bar below the text area and keeps a
 * copy of its two rows, so a test can show at its end that the stream left them alone. Two tables
 * hold fixed screens and single colour changes, and the last test sends random input. Rows and
 * columns count from 0 in the model but from 1 in the escape sequences.
 */
#include "door/screen/ansi_interpreter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tw {
namespace {

// Running through A to Z rather than repeating one character makes a bar that has moved by a few
// cells read differently.
std::string StatusText() {
  std::string text;
  for (size_t i = 0; i < kStatusBarLength; ++i) text += static_cast<char>('A' + i % 26);
  return text;
}

// A screen with a status bar below the text area, which no stream may touch.
class LocalScreenAnsi : public ::testing::Test {
 protected:
  void SetUp() override {
    ansi_.WriteStatusBar(StatusText());
    statusRow24_ = screen_.RowText(23);
    statusRow25_ = screen_.RowText(24);
  }
  void ExpectStatusBarKept() {
    EXPECT_EQ(screen_.RowText(23), statusRow24_);
    EXPECT_EQ(screen_.RowText(24), statusRow25_);
    // A run is an attribute in hex and the number of cells that have it, from left to right. The
    // runs of a row add up to its 80 columns, here 2 + 70 + 1 + 7.
    EXPECT_EQ(screen_.AttributeRuns(23), "4E*2 1E*70 9E*1 1E*7");
    EXPECT_EQ(screen_.AttributeRuns(24), "1E*72 9E*1 1E*7");
  }
  // Rows() covers the whole screen, so the resize cuts off the two status bar rows and leaves the
  // 23 rows that a stream can write to.
  std::vector<std::string> TextArea() const {
    auto rows = screen_.Rows();
    rows.resize(kTextAreaRows);
    return rows;
  }

  ScreenModel screen_;
  // Must stay below screen_: members are initialised in the order of their declaration, and this
  // one is built from the screen.
  AnsiInterpreter ansi_{screen_};
  std::string statusRow24_, statusRow25_;
};

struct ScreenCase {
  const char* name;
  std::string input;
  std::vector<std::string> rows;  // from the top; the rest of the text area is blank
  // The column can be 80, one past the last cell. The cursor rests there once column 79 is
  // written, and further characters are dropped until something moves it.
  ScreenPos cursor;
  uint8_t attr = 0x07;
  std::vector<std::pair<int, std::string>> attributeRuns = {};
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// No line end follows the last line. Lines(1, 24) therefore holds 23 line feeds: 22 take the
// cursor from row 0 to row 22, and the last one scrolls L1 away.
std::string Lines(int from, int to) {
  std::string out;
  for (int i = from; i <= to; ++i) out += (i > from ? "\r\n" : "") + std::string("L") + std::to_string(i);
  return out;
}

// Parameters wrap at 256, so in case 16 the row 258 becomes 2, which is index 1. Positions outside
// the text area are ignored as a whole, while the relative moves A, B, C and D stop at its edge. A
// sequence may have 32 characters counting ESC and the bracket: case 31 has 2 + 28 + 2 and runs,
// case 32 has one zero more and is shown as text. In case 37 the first tab goes from column 79 to
// 80, and the second tab and the x do nothing.
const ScreenCase kScreenCases[] = {
    {"1 text", "Hello", {"Hello"}, {0, 5}},
    {"2 CR LF", "ab\r\ncd", {"ab", "cd"}, {1, 2}},
    {"3 LF keeps the column", "ab\ncd", {"ab", "  cd"}, {1, 4}},
    {"4 ESC[2J clears and homes", "junk\r\nmore\x1b[2J", {}, {0, 0}},
    {"5 ESC[J", "junk\r\nmore\x1b[J", {}, {0, 0}},
    {"6 ESC[0J", "junk\r\nmore\x1b[0J", {}, {0, 0}},
    {"7 ESC[2J in the current colour", "\x1b[44m\x1b[2J", {}, {0, 0}, 0x17, {{0, "17*80"}, {22, "17*80"}}},
    {"8 ESC[1;37;44m", "\x1b[1;37;44mX", {"X"}, {0, 1}, 0x1F, {{0, "1F*1 07*79"}}},
    {"9 ESC[m resets", "\x1b[1;37;44m\x1b[m", {}, {0, 0}, 0x07},
    {"10 ESC[9m changes nothing", "\x1b[1m\x1b[9m", {}, {0, 0}, 0x0F},
    {"11 ESC[24;1H ignored", "ab\x1b[24;1Hc", {"abc"}, {0, 3}},
    {"12 ESC[10;81H ignored", "ab\x1b[10;81Hc", {"abc"}, {0, 3}},
    {"13 ESC[10;80H", "\x1b[10;80Hc", {"", "", "", "", "", "", "", "", "", std::string(79, ' ') + "c"}, {9, 80}},
    {"14 ESC[H homes", "ab\r\ncd\x1b[Hx", {"xb", "cd"}, {0, 1}},
    {"15 ESC[f and zero parameters", "ab\x1b[0;0fx\x1b[2;3fy", {"xb", "  y"}, {1, 3}},
    {"16 parameters modulo 256", "\x1b[258;1Hx", {"", "x"}, {1, 1}},
    {"17 ESC[5A on row 3", "\x1b[3;1H\x1b[5Ax", {"x"}, {0, 1}},
    {"18 ESC[A on row 1", "\x1b[Ax", {"x"}, {0, 1}},
    {"19 ESC[B stops at row 23",
     "\x1b[99Bx",
     {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "x"},
     {22, 1}},
    {"20 ESC[C stops at column 80", "\x1b[99Cx", {std::string(79, ' ') + "x"}, {0, 80}},
    {"21 ESC[C at column 80 does nothing", std::string(80, 'a') + "\x1b[C", {std::string(80, 'a')}, {0, 80}},
    {"22 ESC[D", "abc\x1b[2Dx\x1b[9D", {"axc"}, {0, 0}},
    {"23 ESC[s and ESC[u", "ab\x1b[s\x1b[5;5Hcd\x1b[uX", {"abX", "", "", "", "    cd"}, {0, 3}},
    {"24 ESC[K", "abcdef\x1b[3D\x1b[41m\x1b[K", {"abc"}, {0, 3}, 0x47, {{0, "07*3 47*77"}}},
    {"25 ESC[12X shown as text", "\x1b[12Xok", {"\x1b[12Xok"}, {0, 7}},
    {"26 broken by a control code", "ab\x1b[5\rX", {"Xb\x1b[5"}, {0, 1}},
    {"27 ESC then text waits for its bracket",
     "x\x1b"
     "ab[2J",
     {},
     {0, 0}},
    {"28 81st character dropped", std::string(80, 'a') + "b\r\nc", {std::string(80, 'a'), "c"}, {1, 1}},
    {"29 scrolling keeps the status bar",
     Lines(1, 24),
     {"L2",  "L3",  "L4",  "L5",  "L6",  "L7",  "L8",  "L9",  "L10", "L11", "L12", "L13",
      "L14", "L15", "L16", "L17", "L18", "L19", "L20", "L21", "L22", "L23", "L24"},
     {22, 3}},
    {"30 scrolled line in the current colour",
     Lines(1, 23) + "\x1b[44m\n",
     {"L2",  "L3",  "L4",  "L5",  "L6",  "L7",  "L8",  "L9",  "L10", "L11", "L12",
      "L13", "L14", "L15", "L16", "L17", "L18", "L19", "L20", "L21", "L22", "L23"},
     {22, 3},
     0x17,
     {{22, "17*80"}, {21, "07*80"}}},
    {"31 32-character sequence runs", "\x1b[" + std::string(28, '0') + "1mx", {"x"}, {0, 1}, 0x0F},
    {"32 33-character sequence is text",
     "\x1b[" + std::string(29, '0') + "1m",
     {"\x1b[" + std::string(29, '0') + "1m"},
     {0, 33},
     0x07},
    {"33 33 characters by semicolons", "\x1b[" + Repeat("1;", 15) + "m", {"\x1b[" + Repeat("1;", 15) + "m"}, {0, 33}},
    {"34 ESC[2 then more digits", "\x1b[25;2Hx", {"x"}, {0, 1}},  // row 25 is beyond the text area
    {"34b ESC[2;5H", "\x1b[2;5Hx\x1b[2m", {"", "    x"}, {1, 5}},
    {"35 tab", "a\tb\tc", {"a       b       c"}, {0, 17}},
    {"36 tab in the current colour", "\x1b[44m\t", {}, {0, 8}, 0x17, {{0, "17*8 07*72"}}},
    {"37 tab at the last column",
     std::string(79, 'a') + "\t\tx",
     {std::string(79, 'a')},
     {0, 80},
     0x07,
     {{0, "07*80"}, {1, "07*80"}}},
    {"38 backspace", "abc\b\bX\r\b", {"aX"}, {0, 0}},
    {"39 bell", "a\ab", {"ab"}, {0, 2}},
};

TEST_F(LocalScreenAnsi, GoldenScreens) {
  for (const ScreenCase& c : kScreenCases) {
    SCOPED_TRACE(c.name);
    ScreenModel fresh;
    // Assigning to screen_ rather than using the fresh model directly keeps TextArea and
    // ExpectStatusBarKept working, as both read the fixture's screen. The new interpreter starts
    // without colour, saved cursor or half-read sequence from the case before.
    screen_ = fresh;
    AnsiInterpreter ansi(screen_);
    ansi.WriteStatusBar(StatusText());
    ansi.LocalPutText(c.input);
    std::vector<std::string> expected = c.rows;
    // Pads the expected rows with empty strings, so rows a case doesn't list are checked to be
    // blank.
    expected.resize(kTextAreaRows);
    EXPECT_EQ(TextArea(), expected);
    EXPECT_EQ(ansi.LocalCursorRow(), c.cursor.row);
    EXPECT_EQ(ansi.LocalCursorColumn(), c.cursor.column);
    // The interpreter's own cursor and the one shown on the screen are checked separately, since
    // they could drift apart.
    EXPECT_EQ(screen_.Cursor(), c.cursor);
    EXPECT_EQ(ansi.Attribute(), c.attr) << std::hex << int(ansi.Attribute());
    for (const auto& [row, runs] : c.attributeRuns) EXPECT_EQ(screen_.AttributeRuns(row), runs) << "row " << row;
    ExpectStatusBarKept();
  }
}

TEST_F(LocalScreenAnsi, SgrTable) {
  struct Case {
    const char* sequence;
    // The high digit holds blink (8) and the background, the low digit brightness (8) and the
    // foreground. The row with five parameters applies them from left to right: 0 gives 07, 5
    // gives 87, 1 gives 8F, 31 gives 8C and 42 gives AC.
    uint8_t from, to;
  } cases[] = {
      {"\x1b[0m", 0x9F, 0x07},           {"\x1b[1m", 0x17, 0x1F},   {"\x1b[4m", 0x1F, 0x19},
      {"\x1b[5m", 0x17, 0x97},           {"\x1b[7m", 0x1F, 0x78},   {"\x1b[8m", 0x9F, 0x88},
      {"\x1b[30m", 0x1F, 0x18},          {"\x1b[31m", 0x17, 0x14},  {"\x1b[32m", 0x17, 0x12},
      {"\x1b[33m", 0x17, 0x16},          {"\x1b[34m", 0x17, 0x11},  {"\x1b[35m", 0x17, 0x15},
      {"\x1b[36m", 0x17, 0x13},          {"\x1b[37m", 0x10, 0x17},  {"\x1b[40m", 0x9F, 0x8F},
      {"\x1b[41m", 0x9F, 0xCF},          {"\x1b[42m", 0x07, 0x27},  {"\x1b[43m", 0x07, 0x67},
      {"\x1b[45m", 0x07, 0x57},          {"\x1b[46m", 0x07, 0x37},  {"\x1b[47m", 0x07, 0x77},
      {"\x1b[0;5;1;31;42m", 0x1F, 0xAC}, {"\x1b[257m", 0x07, 0x0F}, {"\x1b[3m\x1b[38m\x1b[48m", 0x1F, 0x1F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.sequence).substr(1)));
    AnsiInterpreter ansi(screen_);
    // Reach the starting colour through the sequences themselves.
    std::string set = "\x1b[0m";
    if (c.from & 0x80) set += "\x1b[5m";
    if (c.from & 0x08) set += "\x1b[1m";
    // Attribute bytes and ANSI sequences number the colours differently: bits 0 and 2 change
    // places, so blue is 1 in the attribute and 4 in the sequence. A start of 0x17 thus becomes
    // ESC[37m and ESC[44m.
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    set += "\x1b[3" + std::to_string(kAnsi[c.from & 7]) + "m\x1b[4" + std::to_string(kAnsi[(c.from >> 4) & 7]) + "m";
    ansi.LocalPutText(set);
    // An assertion, because a wrong starting colour would make the check of the sequence itself
    // meaningless.
    ASSERT_EQ(ansi.Attribute(), c.from);
    ansi.LocalPutText(c.sequence);
    EXPECT_EQ(ansi.Attribute(), c.to) << std::hex << int(ansi.Attribute());
  }
}

TEST_F(LocalScreenAnsi, StatusBarLeavesTheCursorAndPadsShortText) {
  ansi_.LocalPutText("\x1b[5;7H");
  ansi_.WriteStatusBar("3 Short");
  EXPECT_EQ(screen_.Rows()[23], "3 Short");
  EXPECT_EQ(screen_.Rows()[24], "");
  // The runs still cover all 80 columns, so the short text is filled up with blanks in the bar's
  // own colours.
  EXPECT_EQ(screen_.AttributeRuns(23), "4E*2 1E*70 9E*1 1E*7");
  // ESC[5;7H is row 4, column 6 counted from 0. The x put afterwards shows that the interpreter
  // also goes on writing from there.
  EXPECT_EQ(screen_.Cursor(), (ScreenPos{4, 6}));
  ansi_.LocalPutChar('x');
  EXPECT_EQ(screen_.Rows()[4], "      x");
}

// Unlike ESC[2J, which clears only the text area and uses the current colour, this clears every
// row to 07, even with a blue background set just before.
TEST_F(LocalScreenAnsi, ClearLocalScreenTakesTheStatusBarToo) {
  ansi_.LocalPutText("\x1b[44mtext\x1b[9;9H");
  ansi_.ClearLocalScreen();
  for (int row = 0; row < kScreenRows; ++row) {
    EXPECT_EQ(screen_.RowText(row), std::string(80, ' '));
    EXPECT_EQ(screen_.AttributeRuns(row), "07*80");
  }
  EXPECT_EQ(screen_.Cursor(), (ScreenPos{0, 0}));
  EXPECT_EQ(ansi_.LocalCursorColumn(), 0);
}

// Whatever arrives from the caller's side, nothing lands outside the text
// area and the cursor stays on it.
TEST_F(LocalScreenAnsi, NoInputWritesOutsideTheTextArea) {
  // The fixed seed gives the same input on every run, so a failure can be repeated.
  std::mt19937 random(20261222);
  const std::string alphabet = "\x1b[;0123456789HABCDfsuKmJX\t\b\r\n\a 2x";
  for (int round = 0; round < 200; ++round) {
    std::string input;
    for (int i = 0; i < 400; ++i) {
      // About one character in four is any byte at all; the others come from the alphabet of
      // sequence characters, which makes complete and broken sequences frequent.
      input += (random() % 4 == 0) ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
    }
    // The same interpreter serves all rounds, so a sequence left open by one input runs on into
    // the next.
    ansi_.LocalPutText(input);
    ASSERT_LT(ansi_.LocalCursorRow(), kTextAreaRows);
    ASSERT_GE(ansi_.LocalCursorRow(), 0);
    // Column 80 is allowed here, as the cursor rests there after a full row; the row has no such
    // extra position.
    ASSERT_LE(ansi_.LocalCursorColumn(), kScreenColumns);
    ASSERT_GE(ansi_.LocalCursorColumn(), 0);
  }
  // One check after the last round is enough, because no round draws the bar again and damage
  // would remain.
  ExpectStatusBarKept();
}

}  // namespace
}  // namespace tw
