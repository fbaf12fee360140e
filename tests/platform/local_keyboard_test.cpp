#include "platform/local_keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/screen_model.h"
#include "platform/sysop_terminal.h"
#include "platform/terminal_display.h"

namespace tw {
namespace {

// A pseudo-terminal: the keyboard holds the terminal side, the test types
// into the other.
class PtyKeyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &terminal_, nullptr, nullptr, nullptr), 0);
    fcntl(master_, F_SETFL, O_NONBLOCK);
    ASSERT_EQ(tcgetattr(terminal_, &cooked_), 0);
  }
  void TearDown() override {
    close(master_);
    close(terminal_);
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // The line discipline passes bytes on at once; give it a moment.
    for (int i = 0; i < 100 && !Readable(); ++i) usleep(1000);
  }
  bool Readable() {
    pollfd p{terminal_, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
  }
  termios Modes() {
    termios t{};
    tcgetattr(terminal_, &t);
    return t;
  }
  bool IsCooked(const termios& t) {
    return t.c_lflag == cooked_.c_lflag && t.c_iflag == cooked_.c_iflag && t.c_oflag == cooked_.c_oflag;
  }
  std::string Output() {
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(master_, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    return out;
  }

  int master_ = -1;
  int terminal_ = -1;
  termios cooked_{};
  int64_t now_ = 1000;
  TerminalKeyboard::MsClock clock_ = [this] { return now_; };
};

TEST_F(PtyKeyboard, RawWhileHeldAndRestoredAfter) {
  {
    TerminalKeyboard keyboard(terminal_, kEscapeTimeoutMs, clock_);
    EXPECT_TRUE(keyboard.IsRaw());
    termios raw = Modes();
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | INLCR | IGNCR | IXON), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    keyboard.Suspend();
    EXPECT_TRUE(IsCooked(Modes()));
    EXPECT_FALSE(keyboard.IsRaw());
    keyboard.Resume();
    EXPECT_EQ(Modes().c_lflag & ICANON, 0u);
  }
  EXPECT_TRUE(IsCooked(Modes()));
}

TEST_F(PtyKeyboard, KeysFromTheTerminal) {
  TerminalKeyboard keyboard(terminal_, kEscapeTimeoutMs, clock_);
  EXPECT_FALSE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.ReadKey(), 0);
  Type("\x1b[15~a\r");  // nothing is translated: CR stays CR
  EXPECT_TRUE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.ReadKey(), kKeyF5);
  EXPECT_EQ(keyboard.ReadKey(), 'a');
  EXPECT_EQ(keyboard.ReadKey(), 0x0D);
  EXPECT_FALSE(keyboard.KeyWaiting());
  Type("\x03\x1a");  // Ctrl-C and Ctrl-Z are keys, not signals
  EXPECT_EQ(keyboard.ReadKey(), 0x03);
  EXPECT_EQ(keyboard.ReadKey(), 0x1A);
  EXPECT_EQ(Output(), "");  // and nothing is echoed
}

TEST_F(PtyKeyboard, LoneEscCountsOnceTheTimeoutHasPassed) {
  TerminalKeyboard keyboard(terminal_, kEscapeTimeoutMs, clock_);
  Type("\x1b");
  EXPECT_FALSE(keyboard.KeyWaiting());
  now_ += kEscapeTimeoutMs - 1;
  EXPECT_FALSE(keyboard.KeyWaiting());
  now_ += 1;
  EXPECT_TRUE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.ReadKey(), kKeyEsc);
  // A sequence split across reads within the timeout is still one key.
  Type("\x1b[2");
  EXPECT_FALSE(keyboard.KeyWaiting());
  now_ += 10;
  Type("1~");
  EXPECT_EQ(keyboard.ReadKey(), kKeyF10);
}

TEST_F(PtyKeyboard, SuspendedKeyboardLeavesTheInputToTheChild) {
  TerminalKeyboard keyboard(terminal_, kEscapeTimeoutMs, clock_);
  keyboard.Suspend();
  Type("x\n");  // a line, as the terminal is cooked again
  EXPECT_FALSE(keyboard.KeyWaiting());
  char line[2] = {};
  EXPECT_EQ(read(terminal_, line, 2), 2);  // the child reads it
  EXPECT_EQ(line[0], 'x');
  keyboard.Resume();
  Type("y");
  EXPECT_EQ(keyboard.ReadKey(), 'y');
}

TEST_F(PtyKeyboard, HungUpTerminalGivesNoMoreKeys) {
  TerminalKeyboard keyboard(terminal_, kEscapeTimeoutMs, clock_);
  Type("\x1b");
  EXPECT_FALSE(keyboard.KeyWaiting());  // held for the timeout
  close(master_);
  master_ = open("/dev/null", O_RDONLY);
  EXPECT_TRUE(keyboard.KeyWaiting());  // what was held still counts
  EXPECT_EQ(keyboard.ReadKey(), kKeyEsc);
  EXPECT_FALSE(keyboard.Active());
  EXPECT_FALSE(keyboard.KeyWaiting());
}

// The door may end by exit() from deep inside a call, or by a signal; the
// sysop's terminal must come back either way.
TEST_F(PtyKeyboard, TerminalComesBackWhenTheProgramEndsWithoutDestructors) {
  struct Case {
    const char* name;
    int signal;  // 0: exit()
  } cases[] = {{"exit", 0}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Output();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // As in a fresh program, whatever earlier tests of this process set.
      for (int s : {SIGTERM, SIGHUP, SIGINT}) signal(s, SIG_DFL);
      // Held from a static, so the leak checker counts them as reachable.
      static TerminalKeyboard* keyboard = nullptr;
      static TerminalDisplay* display = nullptr;
      keyboard = new TerminalKeyboard(terminal_);
      display = new TerminalDisplay(terminal_);
      ScreenModel screen;
      display->Update(screen);
      if (!keyboard->IsRaw()) _exit(90);
      if (c.signal != 0) raise(c.signal);
      std::exit(7);  // neither object is destroyed
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (c.signal == 0) {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 7);
    } else {
      ASSERT_TRUE(WIFSIGNALED(status));  // still ends by its signal
      EXPECT_EQ(WTERMSIG(status), c.signal);
    }
    EXPECT_TRUE(IsCooked(Modes()));
    std::string out = Output();
    const std::string leave = "\x1b[0m\x1b[?25h\x1b[?1049l";
    ASSERT_GE(out.size(), leave.size());
    EXPECT_EQ(out.substr(out.size() - leave.size()), leave);
  }
}

TEST(PipeKeyboard, ReadsWithoutChangingModes) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  TerminalKeyboard keyboard(fds[0]);
  EXPECT_FALSE(keyboard.IsRaw());
  ASSERT_EQ(write(fds[1], "\x1bx", 2), 2);
  EXPECT_EQ(keyboard.ReadKey(), kKeyAltX);
  close(fds[1]);
  EXPECT_FALSE(keyboard.KeyWaiting());
  EXPECT_FALSE(keyboard.Active());
  close(fds[0]);
}

TEST(NoKeyboard, NeverHasAKey) {
  TerminalKeyboard keyboard(-1);
  EXPECT_FALSE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.ReadKey(), 0);
  keyboard.Suspend();
  keyboard.Resume();
}

TEST(FakeKeyboard, QueuesKeys) {
  FakeKeyboard keyboard;
  keyboard.Push(kKeyAltH);
  keyboard.PushText("ok");
  EXPECT_EQ(keyboard.Waiting(), 3u);
  EXPECT_EQ(keyboard.ReadKey(), kKeyAltH);
  EXPECT_EQ(keyboard.ReadKey(), 'o');
  EXPECT_EQ(keyboard.ReadKey(), 'k');
  EXPECT_FALSE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.ReadKey(), 0);
}

TEST(SysopTerminal, TheCallersLineIsNotTheSysopsTerminal) {
  int master, terminal;
  ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  int again = open(ttyname(terminal), O_RDWR | O_NOCTTY);
  ASSERT_GE(again, 0);
  EXPECT_TRUE(SameTerminal(terminal, again));
  EXPECT_FALSE(SameTerminal(terminal, master));
  EXPECT_FALSE(SameTerminal(terminal, -1));
  int fd = OpenSysopTerminal(-1);  // depends on how the tests run: just no leak
  if (fd >= 0) {
    EXPECT_EQ(OpenSysopTerminal(fd), -1);  // the same terminal as the caller's line
    close(fd);
  }
  close(again);
  close(terminal);
  close(master);
}

}  // namespace
}  // namespace tw
