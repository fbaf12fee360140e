// A program's screen on a pty as the sysop sees it: its output fed into a
// terminal emulator of 25 x 80, and waits for texts to appear on it.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <thread>

#include "test_support/pty_session.h"
#include "test_support/vt_screen.h"

namespace tw {

// An xterm in a UTF-8 locale, as the sysop's terminal.
inline const std::map<std::string, std::string> kXterm = {
    {"TERM", "xterm"}, {"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}};

// Keys as an xterm sends them.
inline constexpr char kXtermDown[] = "\x1b[B";
inline constexpr char kXtermF2[] = "\x1bOQ";
inline constexpr char kXtermPgDn[] = "\x1b[6~";

// A key's sequence n times over.
inline std::string Repeat(std::string_view keys, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += keys;
  return out;
}

// Esc is told from a key sequence by the pause after it.
inline void SendEsc(PtySession& s) {
  s.Send("\x1b");
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

struct WatchedScreen {
  explicit WatchedScreen(PtySession& s) : session(s) {}
  PtySession& session;
  VtScreen screen{25, 80, true};
  size_t fed = 0;

  bool Contains(const std::string& text) const {
    for (int r = 1; r <= 25; ++r) {
      if (screen.Row(r).find(text) != std::string::npos) return true;
    }
    return false;
  }

  void Catch() {
    screen.Feed(std::string_view(session.Output()).substr(fed));
    fed = session.Output().size();
  }
  // Waits until the screen shows the text.
  bool Shows(const std::string& text, int timeoutMs = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      Catch();
      if (Contains(text)) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      session.Drain(30);
    }
  }
};

}  // namespace tw
