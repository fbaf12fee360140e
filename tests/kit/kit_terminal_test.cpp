/*
 * Runs a real KitTerminal on a pseudo-terminal and checks both directions: the escape sequences
 * and text it writes, and the key codes it makes of typed bytes. A test builds the terminal on the
 * slave descriptor, paints a ScreenModel with Show, then reads the output from the master or types
 * into it. Window sizes, signals and a closed master force the waiting and ending paths, where the
 * terminal gives up by throwing KitEnd with an exit code. Tests that need another size call Resize
 * before they build the terminal.
 */
#include "kit/kit_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/key_decoder.h"
#include "test_support/vt_screen.h"

namespace tw {
namespace {

using ::testing::HasSubstr;

// The kit's terminal on the slave side of a pty; the test is the terminal
// emulator on the master side.
class KitTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
    fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    // A test that plays the gone terminal has closed the master and set it to -1; closing the same
    // number again could hit a descriptor opened since.
    if (master_ >= 0) close(master_);
    close(slave_);
  }
  void Resize(int rows, int columns) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    // The size belongs to the pty pair, so the slave side sees it too. The kernel signals just the
    // terminal's foreground process group, so a test that needs SIGWINCH sends it itself.
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  std::string Read() {
    std::string out;
    char buffer[8192];
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) break;
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
    return out;
  }
  void Type(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // NextKey gives 0 when its time is up; 50 tries of 20 ms allow about a second for a key.
  uint16_t Key(KitTerminal& terminal) {
    for (int i = 0; i < 50; ++i) {
      if (uint16_t k = terminal.NextKey(20)) return k;
    }
    return 0;
  }
  int master_ = -1, slave_ = -1;
};

TEST_F(KitTerminalTest, PaintsTakesXtermsAltModeAndDecodesKeys) {
  KitTerminal terminal(slave_, {"xterm", true});
  ScreenModel screen;
  screen.PutText(0, 0, "\xC9\xCD Tarnwick", 0x0C);
  terminal.Show(screen);
  std::string shown = Read();
  // Mode 1036 makes xterm send Esc before a key held with Alt. It is saved first so that Release
  // can put the user's setting back.
  EXPECT_THAT(shown, HasSubstr("\x1b[?1036s\x1b[?1036h"));
  EXPECT_THAT(shown, HasSubstr("\xE2\x95\x94\xE2\x95\x90 Tarnwick"));  // UTF-8 box lines
  // Three keys in one write, which the decoder must split; the modifier 5 is 1 plus 4 for Ctrl.
  Type("\x1b[A\x1b[5;5~\x1bh");
  EXPECT_EQ(Key(terminal), kKeyUp);
  EXPECT_EQ(Key(terminal), kKeyCtrlPgUp);
  EXPECT_EQ(Key(terminal), kKeyF1);  // Alt-H, the second key of F1
  Type("\x1b");
  EXPECT_EQ(Key(terminal), kKeyEsc);  // once the escape timeout has passed
  EXPECT_EQ(terminal.NextKey(30), 0);
  EXPECT_FALSE(terminal.Locks().caps.has_value());  // a pty cannot tell
}

TEST_F(KitTerminalTest, WithoutUtf8TheLineDrawingSetOrAscii) {
  KitTerminal vt(slave_, {"vt100", false});
  ScreenModel screen;
  screen.PutText(0, 0, "\xC9\xCD", 0x07);
  if (vt.style().glyphs == TerminalStyle::Glyphs::kLineDrawing) {
    vt.Show(screen);
    const std::string shown = Read();
    // In the line drawing set l is the upper left corner and q the horizontal bar, so C9 CD
    // arrives as lq.
    const size_t lines = shown.find("\x0elq");  // vt100 selects the set with SO
    ASSERT_NE(lines, std::string::npos);
    // ... which draws the letters themselves unless G1 was made the line set first.
    const size_t designated = shown.find("\x1b)0");
    ASSERT_NE(designated, std::string::npos);
    EXPECT_LT(designated, lines);
  }
  EXPECT_NE(vt.style().glyphs, TerminalStyle::Glyphs::kUtf8);
}

TEST_F(KitTerminalTest, ASmallTerminalWaitsForRoomAndThenRepaints) {
  Resize(20, 70);
  KitTerminal terminal(slave_, {"xterm", true});
  ScreenModel screen;
  screen.PutText(24, 0, "bottom row", 0x07);
  // Show blocks this thread, so another must make room: the key comes at about 200 ms, during the
  // wait, and the larger size at about 300 ms.
  std::thread resizer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Type("x");  // dropped while the terminal is too small
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Resize(30, 100);
    kill(getpid(), SIGWINCH);
  });
  terminal.Show(screen);  // returns once there is room
  resizer.join();
  std::string shown = Read();
  size_t message = shown.find("sysman needs a terminal of at least 80 x 24");
  ASSERT_NE(message, std::string::npos) << shown;
  EXPECT_NE(shown.find("this one has 70 x 20", message), std::string::npos) << shown;
  // Every line of it fits the 70 columns, so the terminal breaks none of them.
  const std::string text = shown.substr(message, shown.find("Make it larger", message) - message);
  for (size_t from = 0, end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2)
    EXPECT_LE(end - from, 70u) << text.substr(from, end - from);
  EXPECT_NE(shown.find("bottom row", message), std::string::npos);
  EXPECT_EQ(terminal.NextKey(100), 0);
}

// 80x24 is room enough: the screen at once, its last row left out, and the
// last cell of row 24 written without scrolling the terminal.
TEST_F(KitTerminalTest, TwentyFourRowsShowAllButTheLastRow) {
  Resize(24, 80);
  KitTerminal terminal(slave_, {"xterm", true});
  ScreenModel screen;
  screen.PutText(0, 0, "top row", 0x07);
  screen.PutText(23, 0, "row 24", 0x07);
  screen.Put(23, 79, 'X', 0x07);
  screen.PutText(24, 0, "row 25", 0x07);
  terminal.Show(screen);
  const std::string shown = Read();
  EXPECT_EQ(shown.find("needs a terminal"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("row 25"), std::string::npos) << shown;
  // Bytes alone do not tell whether the terminal scrolled, so an emulated screen plays them. Its
  // rows and columns count from 1: model row 23 must stay in its row 24, and the top row in row 1.
  VtScreen vt(24, 80, true);
  vt.Feed(shown);
  EXPECT_EQ(vt.Row(1), "top row") << vt.Text();
  EXPECT_EQ(vt.Cells(24, 1, 6), "row 24") << vt.Text();
  EXPECT_EQ(vt.Cells(24, 80, 1), "X") << vt.Text();
}

TEST_F(KitTerminalTest, TheQuitKeyEndsTheWaitForRoom) {
  Resize(23, 80);
  KitTerminal terminal(slave_, {"xterm", true});
  Type("a\x03");
  try {
    terminal.Show(ScreenModel{});
    FAIL() << "no end";
  } catch (const KitEnd& end) {
    EXPECT_EQ(end.exitCode, kExitInterrupted);
  }
}

TEST_F(KitTerminalTest, SignalsAndAGoneTerminalEndTheRun) {
  struct Case {
    int signal;
    int exitCode;
  } cases[] = {{SIGTERM, kExitTerminated}, {SIGINT, kExitInterrupted}, {SIGHUP, kExitTerminalGone}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    KitTerminal terminal(slave_, {"xterm", true});
    terminal.Show(ScreenModel{});
    // The handler has run when raise returns, so NextKey must find the signal noted and throw.
    // Without a handler the default action would end the test process.
    raise(c.signal);
    try {
      terminal.NextKey(500);
      FAIL() << "no end";
    } catch (const KitEnd& end) {
      EXPECT_EQ(end.exitCode, c.exitCode);
    }
  }
  KitTerminal terminal(slave_, {"xterm", true});
  close(master_);
  master_ = -1;
  try {
    terminal.NextKey(500);
    FAIL() << "no end";
  } catch (const KitEnd& end) {
    EXPECT_EQ(end.exitCode, kExitTerminalGone);
  }
}

TEST_F(KitTerminalTest, ReleaseGivesTheTerminalBackAndReclaimRepaintsAll) {
  termios before{};
  tcgetattr(slave_, &before);
  KitTerminal terminal(slave_, {"xterm", true});
  ScreenModel screen;
  screen.PutText(3, 0, "kept", 0x07);
  terminal.Show(screen);
  // Drops the first paint, so that what is read next comes from Release.
  Read();
  terminal.Release();
  std::string released = Read();
  EXPECT_THAT(released, HasSubstr("\x1b[?1036r"));
  EXPECT_THAT(released, HasSubstr("\x1b[?1049l"));
  termios during{};
  tcgetattr(slave_, &during);
  EXPECT_EQ(during.c_lflag & ICANON, before.c_lflag & ICANON);  // cooked again for the program
  terminal.Reclaim();
  // This screen was already shown before; finding its text again proves a full repaint, not one of
  // the differences.
  terminal.Show(screen);
  std::string back = Read();
  EXPECT_THAT(back, HasSubstr("\x1b[?1049h"));
  EXPECT_THAT(back, HasSubstr("kept"));
}

}  // namespace
}  // namespace tw
