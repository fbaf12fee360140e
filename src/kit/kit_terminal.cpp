/*
 * Connects the kit's screen and key calls to a real terminal and folds its signals into the same
 * loop. The handler only writes the signal number to a pipe; NextKey polls that pipe beside the
 * keyboard and acts on signals in ordinary code, where throwing KitEnd is possible. Whether
 * another program has the terminal is kept in one flag, which decides if a resize or a stop may
 * touch the display. The last screen shown is remembered so that it can be repainted during a key
 * wait.
 */
#include "kit/kit_terminal.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/signals.h"
#include "platform/terminal_caps.h"

namespace tw {
namespace {

constexpr int kHandledSignals[] = {SIGWINCH, SIGTSTP, SIGCONT, SIGTERM, SIGINT, SIGHUP};
constexpr uint16_t kCtrlZ = 0x001A;
// While a key sequence is unfinished the wait wakes this often to end it.
constexpr int kPartialKeyPollMs = 10;

// xterm: save the Esc-prefixed Alt mode, set it; restore it afterwards.
constexpr char kXtermAltOn[] = "\x1b[?1036s\x1b[?1036h";
constexpr char kXtermAltOff[] = "\x1b[?1036r";

int gSignalWriteFd = -1;  // for the handler only
struct sigaction gPrevious[NSIG];

void OnSignal(int sig) {
  // The write may change errno under the code that was interrupted, so it is put back. Only
  // async-signal-safe calls belong in here.
  int saved = errno;
  unsigned char byte = static_cast<unsigned char>(sig);
  if (gSignalWriteFd >= 0) {
    ssize_t ignored = write(gSignalWriteFd, &byte, 1);
    (void)ignored;
  }
  errno = saved;
}

void InstallHandler(int sig) { SetSignalHandler(sig, OnSignal, SA_RESTART); }

TerminalStyle StyleFor(const KitTerminal::Options& options) {
  TerminalStyle style = ChooseTerminalStyle(LookUpTerminalCaps(options.term, TerminfoDirectories()), options.utf8);
  if (options.term.rfind("xterm", 0) == 0) {
    style.onTake += kXtermAltOn;
    style.onRelease += kXtermAltOff;
  }
  return style;
}

KeyDecoderOptions DecoderFor(const KitTerminal::Options& options) {
  return KeyDecoderOptions{KeyBindings::kManager, options.utf8 ? HighBytes::kUtf8 : HighBytes::kMeta};
}

}  // namespace

KitTerminal::SignalPipe::SignalPipe() {
  // Non-blocking, so that a full pipe cannot hang the handler and Take returns at once when
  // nothing is pending. Close-on-exec keeps both ends out of programs that are started.
  if (pipe2(fds_, O_NONBLOCK | O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
  gSignalWriteFd = fds_[1];
  for (int sig : kHandledSignals) {
    sigaction(sig, nullptr, &gPrevious[sig]);
    InstallHandler(sig);
  }
}

KitTerminal::SignalPipe::~SignalPipe() {
  // The old handlers return before the pipe closes, so OnSignal can no longer run and write to a
  // closed descriptor.
  for (int sig : kHandledSignals) sigaction(sig, &gPrevious[sig], nullptr);
  gSignalWriteFd = -1;
  if (fds_[0] >= 0) close(fds_[0]);
  if (fds_[1] >= 0) close(fds_[1]);
}

int KitTerminal::SignalPipe::Take() {
  unsigned char byte = 0;
  if (fds_[0] >= 0 && read(fds_[0], &byte, 1) == 1) return byte;
  return 0;
}

KitTerminal::KitTerminal(int fd, const Options& options)
    : fd_(fd), style_(StyleFor(options)), keyboard_(fd, DecoderFor(options)), display_(fd) {
  display_.SetStyle(style_);
}

KitTerminal::~KitTerminal() = default;

bool KitTerminal::TooSmall() const {
  return display_.WindowRows() < kKitLeastRows || display_.WindowColumns() < kScreenColumns;
}

void KitTerminal::Show(const ScreenModel& screen) {
  // Only the address is kept, and NextKey draws from it later, so the screen must outlive those
  // waits. It is noted even while released.
  lastScreen_ = &screen;
  if (released_) return;
  if (!sizeChecked_) {
    sizeChecked_ = true;
    display_.ReadWindowSize();
    if (TooSmall()) WaitForRoom();
  }
  display_.Update(screen);
}

void KitTerminal::WaitForRoom() {
  display_.Update(ScreenModel{});  // the display holds the screen, so every way out gives it back
  while (TooSmall()) {
    std::string text = "\x1b[0m\x1b[H\x1b[2J";
    // Short lines, so that a narrow terminal does not break a number.
    text += "sysman needs a terminal of at least 80 x 24 characters;\r\nthis one has " +
            std::to_string(display_.WindowColumns()) + " x " + std::to_string(display_.WindowRows()) +
            ".\r\nMake it larger, or press Ctrl-C to leave without saving.";
    ssize_t ignored = write(fd_, text.data(), text.size());
    (void)ignored;
    // Until the size changes: signals are handled, keys other than the quit key dropped.
    for (;;) {
      pollfd p[2] = {{fd_, POLLIN, 0}, {signals_.readFd(), POLLIN, 0}};
      poll(p, 2, 1000);
      bool resized = false;
      while (int sig = signals_.Take()) {
        // A resize is only marked here; HandleSignal would enter this same wait again from within
        // itself while the window is still too small.
        if (sig == SIGWINCH) {
          resized = true;
        } else {
          HandleSignal(sig);
        }
      }
      while (keyboard_.KeyWaiting()) {
        if (keyboard_.ReadKey() == kKitQuitKey) throw KitEnd{kExitInterrupted};
      }
      // Tested after the waiting keys are drained, so a quit key that came before the end of input
      // still counts as an interrupt.
      if (!keyboard_.Active()) throw KitEnd{kExitTerminalGone};
      if (resized) break;
    }
    display_.ReadWindowSize();
  }
  display_.Invalidate();
}

void KitTerminal::FitToWindow() {
  display_.ReadWindowSize();
  if (!released_ && TooSmall()) WaitForRoom();
  display_.Invalidate();
}

void KitTerminal::TakeBack() {
  keyboard_.Resume();
  display_.Resume();  // reads the window size and repaints everything
  if (TooSmall()) WaitForRoom();
}

void KitTerminal::HandleSignals() {
  while (int sig = signals_.Take()) HandleSignal(sig);
}

void KitTerminal::HandleSignal(int sig) {
  switch (sig) {
    case SIGWINCH:
      FitToWindow();
      break;
    case SIGTSTP:
      StopHere();
      break;
    case SIGCONT:
      // Whatever stopped us, the terminal may have been changed meanwhile.
      if (!released_) {
        keyboard_.Suspend();
        keyboard_.Resume();
        FitToWindow();
      }
      break;
    case SIGHUP:
      throw KitEnd{kExitTerminalGone};
    case SIGINT:
      throw KitEnd{kExitInterrupted};
    case SIGTERM:
      throw KitEnd{kExitTerminated};
    default:
      break;
  }
}

void KitTerminal::StopHere() {
  if (!released_) {
    // The screen is given back before the keyboard; TakeBack resumes them in the opposite order.
    display_.Suspend();
    keyboard_.Suspend();
  }
  // With the default action in place raise really stops the process, and execution goes on from
  // the next line after SIGCONT. Our handler must then be installed again, or the next stop would
  // bypass the restore above.
  SetSignalHandler(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  // Continued.
  InstallHandler(SIGTSTP);
  if (!released_) TakeBack();
}

uint16_t KitTerminal::NextKey(int timeoutMs) {
  // A fixed deadline, so signals and short polls do not lengthen the wait: after 100 ms of a 250
  // ms wait, 150 ms are left. With a timeout of 0 signals and waiting keys are still looked at
  // once.
  const int64_t deadline = MonotonicMs() + timeoutMs;
  for (;;) {
    HandleSignals();
    while (keyboard_.KeyWaiting()) {
      uint16_t key = keyboard_.ReadKey();
      if (key == kCtrlZ) {
        StopHere();
        // Ctrl-Z is used up here and not passed on, so the screen is repainted at once instead of
        // at the caller's next Show.
        if (lastScreen_ != nullptr) display_.Update(*lastScreen_);
        continue;
      }
      return key;
    }
    if (!keyboard_.Active()) throw KitEnd{kExitTerminalGone};
    int64_t left = deadline - MonotonicMs();
    if (left <= 0) return 0;
    int wait = static_cast<int>(left);
    if (keyboard_.HoldsPartialKey() && wait > kPartialKeyPollMs) wait = kPartialKeyPollMs;
    pollfd p[2] = {{fd_, POLLIN, 0}, {signals_.readFd(), POLLIN, 0}};
    // The result is not needed: on a timeout, an interruption or input the loop looks at signals,
    // keys and the deadline again.
    poll(p, 2, wait);
    if (!released_ && lastScreen_ != nullptr && (p[1].revents & POLLIN)) {
      HandleSignals();
      display_.Update(*lastScreen_);  // a resize or a return repaints at once
    }
  }
}

void KitTerminal::ThrowIfEnding() { HandleSignals(); }

void KitTerminal::Beep() {
  ssize_t ignored = write(fd_, "\a", 1);
  (void)ignored;
}

LockKeys KitTerminal::Locks() {
  char leds = 0;
  // Only a Linux virtual console can tell.
  if (ioctl(fd_, KDGETLED, &leds) != 0) return {};
  return LockKeys{(leds & LED_CAP) != 0, (leds & LED_NUM) != 0};
}

void KitTerminal::Release() {
  if (released_) return;
  // From here until Reclaim, Show only remembers its screen and a resize only rereads the size, so
  // nothing is painted over the other program. A second Release does nothing.
  released_ = true;
  display_.Suspend();
  keyboard_.Suspend();
}

void KitTerminal::Reclaim() {
  if (!released_) return;
  // Cleared before TakeBack, because a stop during its wait for room must suspend and resume the
  // terminal as one the kit holds.
  released_ = false;
  TakeBack();
}

}  // namespace tw
