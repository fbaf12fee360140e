#include "platform/terminal_restore.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/signals.h"

namespace tw {
namespace {

// The only state a signal handler may look at; written only outside handlers.
struct RestoreSlot {
  volatile sig_atomic_t modeArmed = 0;
  int modeFd = -1;
  termios modes{};
  volatile sig_atomic_t screenArmed = 0;
  int screenFd = -1;
  char screenBytes[64] = {};
  size_t screenLength = 0;
  bool hooksInstalled = false;
  struct sigaction previous[NSIG] = {};
};

RestoreSlot& Slot() {
  static RestoreSlot slot;
  return slot;
}

constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

bool IsFault(int sig) { return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL; }

void OnEndingSignal(int sig) {
  int savedErrno = errno;
  RestoreTerminalNow();
  sigaction(sig, &Slot().previous[sig], nullptr);
  errno = savedErrno;
  // A fault happens again when the handler returns, now under the previous
  // handler with its true context; other signals are sent again.
  if (!IsFault(sig)) raise(sig);
}

void AtExit() { RestoreTerminalNow(); }

// Looked at again at every arming: a signal set back to its default since
// (after one of ours ran, or by the program) is hooked again.
void InstallHooks() {
  RestoreSlot& s = Slot();
  if (!s.hooksInstalled) std::atexit(AtExit);
  s.hooksInstalled = true;
  for (int sig : kEndingSignals) {
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) != 0) continue;
    // Only signals that would end the program: a handler of the program's own
    // means it goes on, and its terminal must stay as it is.
    if (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO)) continue;
    s.previous[sig] = current;
    SetSignalHandler(sig, OnEndingSignal, SA_RESETHAND);
  }
}

}  // namespace

void ArmModeRestore(int fd, const termios& saved) {
  RestoreSlot& s = Slot();
  InstallHooks();
  s.modeArmed = 0;
  s.modeFd = fd;
  s.modes = saved;
  s.modeArmed = 1;
}

void DisarmModeRestore() { Slot().modeArmed = 0; }

void ArmScreenRestore(int fd, std::string_view bytes) {
  RestoreSlot& s = Slot();
  InstallHooks();
  s.screenArmed = 0;
  s.screenFd = fd;
  s.screenLength = std::min(bytes.size(), sizeof s.screenBytes - 1);
  std::memcpy(s.screenBytes, bytes.data(), s.screenLength);
  s.screenArmed = 1;
}

void DisarmScreenRestore() { Slot().screenArmed = 0; }

void RestoreTerminalNow() {
  RestoreSlot& s = Slot();
  if (s.screenArmed) {
    s.screenArmed = 0;
    ssize_t ignored = write(s.screenFd, s.screenBytes, s.screenLength);
    (void)ignored;
  }
  if (s.modeArmed) {
    s.modeArmed = 0;
    tcsetattr(s.modeFd, TCSANOW, &s.modes);
  }
}

}  // namespace tw
