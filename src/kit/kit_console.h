// Where the window kit shows its screen and gets its keys: the sysop's
// terminal (kit_terminal.h) or, in tests, a script of keys.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "platform/screen_model.h"

namespace tw {

// Thrown from a key wait when the run must end at once (the terminal has gone,
// a signal asked the program to stop, a test's keys have run out); the
// program's entry catches it and exits with the code, saving nothing.
struct KitEnd {
  int exitCode;
};

inline constexpr int kExitTerminalGone = 1;
inline constexpr int kExitInterrupted = 130;  // SIGINT
inline constexpr int kExitTerminated = 143;   // SIGTERM

// Caps Lock and Num Lock as far as the terminal can tell (nullopt: it cannot).
struct LockKeys {
  std::optional<bool> caps;
  std::optional<bool> num;
};

class KitConsole {
 public:
  virtual ~KitConsole() = default;
  // Shows the screen: only what changed since the last time, unless the
  // console has to repaint everything (after a resize, say).
  virtual void Show(const ScreenModel& screen) = 0;
  // The next key within timeoutMs (PC key code), 0 when none came. May throw KitEnd.
  virtual uint16_t NextKey(int timeoutMs) = 0;
  virtual void Beep() = 0;
  virtual LockKeys Locks() = 0;
  // Gives the terminal to another program as it was before the kit took it;
  // Reclaim takes it back, and the next Show repaints everything.
  virtual void Release() = 0;
  virtual void Reclaim() = 0;
  // A run that must end (a signal came while the program was busy) ends here
  // with KitEnd; long work calls this between steps.
  virtual void ThrowIfEnding() {}
};

// Keys queued by a test. When they run out the next wait ends the run with
// KitEnd{kScriptEnded}, so a test drives a screen to any point and looks.
class ScriptedConsole : public KitConsole {
 public:
  static constexpr int kScriptEnded = -1;

  void Push(uint16_t key) { keys_.push_back(key); }
  // Each byte as a plain key.
  void PushText(std::string_view text) {
    for (char c : text) keys_.push_back(static_cast<uint8_t>(c));
  }
  size_t Waiting() const { return keys_.size(); }

  void Show(const ScreenModel&) override { ++shows_; }
  uint16_t NextKey(int) override {
    if (keys_.empty()) throw KitEnd{kScriptEnded};
    uint16_t key = keys_.front();
    keys_.pop_front();
    return key;
  }
  void Beep() override { ++beeps_; }
  LockKeys Locks() override { return locks_; }
  void Release() override { ++releases_; }
  void Reclaim() override {}

  int beeps() const { return beeps_; }
  int releases() const { return releases_; }
  int shows() const { return shows_; }
  void SetLocks(LockKeys locks) { locks_ = locks; }

 private:
  std::deque<uint16_t> keys_;
  int beeps_ = 0;
  int releases_ = 0;
  int shows_ = 0;
  LockKeys locks_;
};

}  // namespace tw
