#include "door/call/local_console.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/caller_line.h"

namespace tw {
namespace {

struct Pty {
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) slave = ptsname(master);
  }
  ~Pty() {
    if (master >= 0) close(master);
  }
  int master = -1;
  std::string slave;
};

// A door started in a session whose controlling terminal is `terminal` (as a
// board started on the serial line it serves): whether the sysop's console
// attaches for a call on the given, resolved, port setting. stdio is the
// controlling terminal itself.
bool ConsoleAttaches(const std::string& terminal, const std::string& portSetting, bool localLogin) {
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int fd = open(terminal.c_str(), O_RDWR);  // the first terminal opened: the controlling one
    if (fd < 0) _exit(2);
    dup2(fd, 0);
    LocalConsole console;
    console.AllowTerminal(true);
    console.AttachTerminal(localLogin, ParsePortSetting(portSetting));
    _exit(console.HasDisplay() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2);
  return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

// A pty stands in for the COM device of the drop file.
TEST(SysopConsole, IsRefusedWhenItIsTheCallersLine) {
  Pty com, other;
  ASSERT_FALSE(com.slave.empty());
  ASSERT_FALSE(other.slave.empty());
  EXPECT_FALSE(ConsoleAttaches(com.slave, com.slave, false));  // the line is the controlling terminal
  EXPECT_FALSE(ConsoleAttaches(com.slave, "stdio", false));    // so are standard input and output
  EXPECT_FALSE(ConsoleAttaches(com.slave, "fd:0", false));
  EXPECT_FALSE(ConsoleAttaches(com.slave, "telnet:stdio", false));  // the same, spoken as telnet
  EXPECT_FALSE(ConsoleAttaches(com.slave, "telnet:fd:0", false));
  EXPECT_TRUE(ConsoleAttaches(com.slave, other.slave, false));  // a line of its own
  EXPECT_TRUE(ConsoleAttaches(com.slave, "", true));            // a local login
}

// With TARNWICK_PORT unset the port setting is the drop file's COM device, so
// the console check above sees the device the line opens.
TEST(SysopConsole, TheDefaultLineIsResolvedOnce) {
  EXPECT_EQ(ResolvePortSetting("", '1'), "/dev/ttyS0");
  EXPECT_EQ(ResolvePortSetting("", '3'), "/dev/ttyS2");
  EXPECT_EQ(ResolvePortSetting("", ' '), "");
  EXPECT_EQ(ResolvePortSetting("stdio", '1'), "stdio");
  EXPECT_EQ(ResolvePortSetting("/dev/pts/7", '1'), "/dev/pts/7");
}

// The console looks at the descriptor the line will use, read by the same
// rules: a malformed number is no descriptor (it used to be read as 0, the
// controlling terminal), and a name that is no line is never opened as a file.
TEST(SysopConsole, LooksAtTheLineAsTheLineReadsIt) {
  struct Case {
    const char* setting;
    int inputFd;
  } cases[] = {
      {"stdio", 0},          {"telnet:stdio", 0},  {"fd:7", 7},      {"telnet:fd:12", 12},
      {"fd:x", -1},          {"fd:", -1},          {"telnet:fd:", -1}, {"telnet:fd:-1", -1},
      {"fd:0x5", -1},        {"bogus", -1},        {"/dev/ttyS0", -1}, {"", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    EXPECT_EQ(ParsePortSetting(c.setting).InputFd(), c.inputFd);
  }
}

}  // namespace
}  // namespace tw
