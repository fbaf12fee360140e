/*
 * Pins the exact bytes a TerminalDisplay writes for a ScreenModel, and the SGR sequence chosen for
 * a PC attribute byte. The fixture gives the display the write end of a pipe; a test changes the
 * model, calls Update and compares what comes out of the read end. The display sends differences
 * against what it sent before, so the steps inside a test build on one another and cannot be
 * reordered freely.
 */
#include "platform/terminal_display.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace tw {
namespace {

using ::testing::HasSubstr;

// The display writes into a pipe; the test reads what a terminal would get.
class TerminalDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    // Both ends stay open in this process, so a blocking read on an empty pipe would hang instead
    // of ending the loop in Sent().
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  // Takes the bytes out of the pipe, so a bare call discards a repaint and the next one returns
  // just what followed.
  std::string Sent() {
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds_[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    return out;
  }
  int fds_[2] = {-1, -1};
  ScreenModel screen_;
};

// Alternate screen on, attributes reset, cursor home, screen cleared; kLeave resets, shows the
// cursor and returns to the main screen.
const std::string kEnter = "\x1b[?1049h\x1b[0m\x1b[H\x1b[2J";
const std::string kLeave = "\x1b[0m\x1b[?25h\x1b[?1049l";

// The low nibble is the foreground, bits 4 to 6 the background, bit 7 blink. PC and ANSI numbering
// swap red and blue: 0x1E is bright 6 on 1, giving 1;33 on 44.
TEST(SgrForAttribute, PcColoursAsAnsi) {
  struct Case {
    uint8_t attr;
    const char* sgr;
  } cases[] = {
      {0x07, "\x1b[0;37;40m"},   {0x1F, "\x1b[0;1;37;44m"},   {0x1E, "\x1b[0;1;33;44m"},
      {0x4E, "\x1b[0;1;33;41m"}, {0x9E, "\x1b[0;1;5;33;44m"}, {0x70, "\x1b[0;30;47m"},
      {0x31, "\x1b[0;34;46m"},   {0x25, "\x1b[0;35;42m"},     {0x00, "\x1b[0;30;40m"},
  };
  for (const auto& c : cases) EXPECT_EQ(SgrForAttribute(c.attr), c.sgr) << std::hex << int(c.attr);
}

// Bright codes turn 1;33 into 93. Without colours, intensity becomes bold and a non-black
// background reverse video, so 0x3E gives 1;7.
TEST(SgrForAttribute, BrightCodesAndNoColours) {
  using Colours = TerminalStyle::Colours;
  struct Case {
    uint8_t attr;
    Colours colours;
    const char* sgr;
  } cases[] = {
      {0x1E, Colours::kBrightCodes, "\x1b[0;93;44m"},
      {0x9E, Colours::kBrightCodes, "\x1b[0;5;93;44m"},
      {0x07, Colours::kBrightCodes, "\x1b[0;37;40m"},
      {0x07, Colours::kNone, "\x1b[0m"},
      {0x3E, Colours::kNone, "\x1b[0;1;7m"},
      {0x4F, Colours::kNone, "\x1b[0;1;7m"},
      {0x70, Colours::kNone, "\x1b[0;7m"},
      {0x0A, Colours::kNone, "\x1b[0;1m"},
  };
  for (const auto& c : cases) EXPECT_EQ(SgrForAttribute(c.attr, c.colours), c.sgr) << std::hex << int(c.attr);
}

TEST_F(TerminalDisplayTest, FirstUpdatePaintsEveryCell) {
  screen_.Put(0, 0, 0xC4, 0x1E);
  TerminalDisplay display(fds_[1]);
  display.Update(screen_);
  std::string expected = kEnter + "\x1b[0m\x1b[2J";
  for (int row = 0; row < kScreenRows; ++row) {
    expected += "\x1b[" + std::to_string(row + 1) + ";1H";
    // The colour is sent only when it changes, so the later rows carry none.
    if (row == 0) expected += "\x1b[0;1;33;44m\u2500\x1b[0;37;40m" + std::string(79, ' ');
    if (row > 0) expected += std::string(80, ' ');
  }
  expected += "\x1b[1;1H";
  EXPECT_EQ(Sent(), expected);
}

TEST_F(TerminalDisplayTest, LaterUpdatesSendOnlyTheChanges) {
  TerminalDisplay display(fds_[1]);
  display.Update(screen_);
  Sent();
  // Expected bytes depend on the step before: "ab" needs its colour because 0x1F was left active,
  // while the glyph after it needs none.
  struct Step {
    const char* name;
    void (*change)(ScreenModel&);
    std::string bytes;
  } steps[] = {
      {"nothing changed", [](ScreenModel&) {}, ""},
      {"one cell", [](ScreenModel& s) { s.Put(4, 10, 'X', 0x1F); }, "\x1b[5;11H\x1b[0;1;37;44mX\x1b[1;1H"},
      {"a run in the same colour", [](ScreenModel& s) { s.PutText(0, 0, "ab", 0x07); },
       "\x1b[0;37;40mab\x1b[1;1H"},  // the cursor stood there already
      {"a glyph", [](ScreenModel& s) { s.Put(1, 0, 0xFB, 0x07); }, "\x1b[2;1H\u221A\x1b[1;1H"},
      {"rewriting the same cell sends nothing", [](ScreenModel& s) { s.Put(1, 0, 0xFB, 0x07); }, ""},
      {"the cursor alone",
       [](ScreenModel& s) {
         // Column 80 is one past the last zero-based column, so it is held at terminal column 80.
         s.SetCursor({22, 80});
       },
       "\x1b[23;80H"},
      {"the last column, then the cursor", [](ScreenModel& s) { s.Put(24, 79, '!', 0x4E); },
       "\x1b[25;80H\x1b[0;1;33;41m!\x1b[23;80H"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change(screen_);
    display.Update(screen_);
    EXPECT_EQ(Sent(), step.bytes);
  }
}

// Outside UTF-8 the lines come from the line-drawing set (switched on and
// off around them) or from ASCII.
TEST_F(TerminalDisplayTest, GlyphsWithoutUtf8) {
  // 0xC9 and 0xCD are l and q in the VT100 set; the pairs "l+qq" send + for l and keep q. The B
  // closing "\x1b(B" belongs to the switch back, and the text AB follows it.
  struct Case {
    const char* name;
    TerminalStyle::Glyphs glyphs;
    std::string pairs;
    std::string row;
  } cases[] = {
      {"VT100 set", TerminalStyle::Glyphs::kLineDrawing, "", "\x1b(0lq\x1b(BAB"},
      {"terminfo's pairs", TerminalStyle::Glyphs::kLineDrawing, "l+qq", "\x1b(0+q\x1b(BAB"},
      {"ASCII", TerminalStyle::Glyphs::kAscii, "", "+=AB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenModel screen;
    // A is spelt \x41 because a plain A after \xCD would be read as another hex digit.
    screen.PutText(0, 0, "\xC9\xCD\x41\xE1", 0x07);
    TerminalStyle style;
    style.glyphs = c.glyphs;
    style.lineDrawingPairs = c.pairs;
    TerminalDisplay display(fds_[1]);
    display.SetStyle(style);
    display.SetSize(1, 4);
    display.Update(screen);
    std::string sent = Sent();
    EXPECT_THAT(sent, HasSubstr("\x1b[1;1H\x1b[0;37;40m" + c.row)) << sent;
  }
}

TEST_F(TerminalDisplayTest, CursorHiddenAndShownAndTheProgramsModes) {
  TerminalStyle style;
  style.onTake = "<take>";
  style.onRelease = "<release>";
  TerminalDisplay display(fds_[1]);
  display.SetStyle(style);
  display.Update(screen_);
  // 6 is the length of "<take>"; the repaint follows it.
  EXPECT_EQ(Sent().substr(0, kEnter.size() + 6), kEnter + "<take>");
  screen_.SetCursorVisible(false);
  display.Update(screen_);
  EXPECT_EQ(Sent(), "\x1b[?25l");
  display.Suspend();
  EXPECT_EQ(Sent(), "<release>" + kLeave);  // leaving shows the cursor
  display.Resume();
  display.Update(screen_);
  std::string repaint = Sent();
  // Leaving showed the cursor, so the repaint has to hide it again for a model that still has it
  // hidden.
  EXPECT_EQ(repaint.substr(repaint.size() - 6), "\x1b[?25l");
  screen_.SetCursorVisible(true);
  display.Update(screen_);
  EXPECT_EQ(Sent(), "\x1b[?25h");
}

TEST_F(TerminalDisplayTest, SuspendGivesTheTerminalBackAndResumeRepaints) {
  TerminalDisplay display(fds_[1]);
  display.Update(screen_);
  Sent();
  display.Suspend();
  EXPECT_EQ(Sent(), kLeave);
  screen_.Put(3, 3, 'x', 0x07);
  display.Update(screen_);
  EXPECT_EQ(Sent(), "");  // the shell owns the terminal now
  display.Resume();
  display.Update(screen_);
  std::string repaint = Sent();
  EXPECT_EQ(repaint.substr(0, kEnter.size()), kEnter);
  EXPECT_THAT(repaint, HasSubstr("\x1b[4;1H   x"));
}

TEST_F(TerminalDisplayTest, DestructorLeavesTheScreen) {
  {
    // The inner scope runs the destructor before Sent() looks.
    TerminalDisplay display(fds_[1]);
    display.Update(screen_);
    Sent();
  }
  EXPECT_EQ(Sent(), kLeave);
  {
    TerminalDisplay unused(fds_[1]);  // never shown: nothing to give back
  }
  EXPECT_EQ(Sent(), "");
}

TEST_F(TerminalDisplayTest, SmallTerminalGetsOnlyWhatFits) {
  TerminalDisplay display(fds_[1]);
  display.SetSize(2, 10);
  // Lies outside the 2 by 10 terminal, so the cursor ends at its last cell, 2;10.
  screen_.SetCursor({20, 40});
  display.Update(screen_);
  std::string expected = kEnter + "\x1b[0m\x1b[2J" + "\x1b[1;1H\x1b[0;37;40m" + std::string(10, ' ') + "\x1b[2;1H" +
                         std::string(10, ' ') + "\x1b[2;10H";
  EXPECT_EQ(Sent(), expected);
}

TEST_F(TerminalDisplayTest, WithoutTerminalNothingIsDrawn) {
  TerminalDisplay display(-1);
  EXPECT_FALSE(display.Active());
  display.Update(screen_);
  display.Suspend();
  display.Resume();
  display.Redraw(screen_);
}

TEST_F(TerminalDisplayTest, GoesOnWithoutScreenWhenTheTerminalIsGone) {
  TerminalDisplay display(fds_[1]);
  close(fds_[0]);
  // Gives TearDown a valid descriptor to close in place of the one closed here.
  fds_[0] = open("/dev/null", O_RDONLY);
  // With SIGPIPE ignored the write to the readerless pipe fails with an error; by default the
  // signal would end the test process.
  auto previous = signal(SIGPIPE, SIG_IGN);
  display.Update(screen_);
  EXPECT_FALSE(display.Active());
  display.Update(screen_);
  signal(SIGPIPE, previous);
}

}  // namespace
}  // namespace tw
