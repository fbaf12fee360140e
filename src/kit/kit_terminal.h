// The window kit on the sysop's terminal: the 80x25 screen painted at the top
// left (only changed cells; everything after a resize, a stop or a program
// that had the terminal), keys through the platform's key table, and the
// terminal's events:
//
//   80x24                the screen without its last row (the frame's
//                        bottom line, the status line, the F1 label), so
//                        the usual size of a terminal window or SSH session
//                        needs no resize
//   smaller than 80x24   a message instead of the screen until a resize
//                        (SIGWINCH) makes room; keys are dropped meanwhile
//                        except Ctrl-C, which ends the run unsaved
//   SIGTSTP, Ctrl-Z      the terminal as it was, then stop; on SIGCONT raw
//                        again and a full repaint
//   EOF, EIO, SIGHUP     the terminal is gone: KitEnd(kExitTerminalGone)
//   SIGTERM, SIGINT      KitEnd(kExitTerminated / kExitInterrupted)
//
// The terminal's colours and line drawing follow TERM's terminfo entry and
// the locale (terminal_caps.h). xterm is asked for Esc-prefixed Alt keys
// while the kit has the terminal.
#pragma once

#include <cstdint>
#include <string>

#include "kit/kit_console.h"
#include "platform/local_keyboard.h"
#include "platform/terminal_display.h"

namespace tw {

inline constexpr uint16_t kKitQuitKey = 0x0003;  // Ctrl-C, while the terminal is too small
// The fewest rows the kit draws on: every screen keeps its last row for
// what can go unseen.
inline constexpr int kKitLeastRows = kScreenRows - 1;

class KitTerminal : public KitConsole {
 public:
  struct Options {
    std::string term;  // TERM
    bool utf8 = true;  // the locale's codeset is UTF-8
  };
  // fd: the terminal, not owned. Installs the handlers of the signals above
  // for the kit's lifetime (one KitTerminal at a time).
  KitTerminal(int fd, const Options& options);
  ~KitTerminal() override;
  KitTerminal(const KitTerminal&) = delete;
  KitTerminal& operator=(const KitTerminal&) = delete;

  void Show(const ScreenModel& screen) override;
  uint16_t NextKey(int timeoutMs) override;
  void Beep() override;
  LockKeys Locks() override;
  void Release() override;
  void Reclaim() override;
  void ThrowIfEnding() override;

  const TerminalStyle& style() const { return style_; }

 private:
  class SignalPipe {
   public:
    SignalPipe();
    ~SignalPipe();
    int readFd() const { return fds_[0]; }
    int Take();  // a pending signal number, 0 when none
   private:
    int fds_[2] = {-1, -1};
  };

  void HandleSignals();
  void HandleSignal(int sig);
  void StopHere();
  bool TooSmall() const;
  void WaitForRoom();
  // The window size read again, a wait for room while the kit has the
  // terminal, and a full repaint at the next Show.
  void FitToWindow();
  // Raw keys and the screen again after a stop or another program.
  void TakeBack();

  int fd_;
  TerminalStyle style_;
  TerminalKeyboard keyboard_;
  TerminalDisplay display_;
  // Last: the terminal's restore on an unexpected end is armed by then, and
  // comes back when these handlers go.
  SignalPipe signals_;
  const ScreenModel* lastScreen_ = nullptr;
  bool released_ = false;
  bool sizeChecked_ = false;
};

}  // namespace tw
