#include "platform/sysop_terminal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace tw {

bool SameTerminal(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  if (a < 0 || b < 0 || fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  return S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) && sa.st_rdev == sb.st_rdev;
}

// Asked of the session, not by device numbers: fstat of a /dev/tty
// descriptor describes /dev/tty, not the terminal behind it.
bool IsControllingTerminal(int fd) { return fd >= 0 && isatty(fd) && tcgetsid(fd) == getsid(0); }

int OpenSysopTerminal(int callerLineFd) {
  // On the caller's line /dev/tty would open the line itself.
  if (IsControllingTerminal(callerLineFd)) return -1;
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (!isatty(fd) || SameTerminal(fd, callerLineFd)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace tw
