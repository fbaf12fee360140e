/*
 * Keeps the sysop's local screen in memory and, once a terminal is attached, shows it there and
 * reads keys from it. Characters and the status bar go through interpreter_ into screen_; Refresh
 * then passes screen_ to the display. Until AttachTerminal succeeds there is no display, and keys
 * come from the keyboard given to the constructor, if any.
 */
#include "door/local_console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tw {

namespace {

// The device behind the caller's line as TARNWICK_PORT names it.
bool LineIsTerminal(int ttyFd, const std::string& portSetting) {
  struct stat tty, other;
  if (fstat(ttyFd, &tty) != 0) return false;
  int fd = -1;
  if (portSetting == "stdio") {
    fd = 0;
  } else if (portSetting.rfind("fd:", 0) == 0) {
    fd = std::atoi(portSetting.c_str() + 3);
  }
  if (fd >= 0) return fstat(fd, &other) == 0 && S_ISCHR(other.st_mode) && other.st_rdev == tty.st_rdev;
  if (!portSetting.empty()) return stat(portSetting.c_str(), &other) == 0 && other.st_rdev == tty.st_rdev;
  return false;
}

}  // namespace

LocalConsole::LocalConsole(LocalKeyboard* keyboard) : interpreter_(screen_), keyboard_(keyboard) {}

LocalConsole::~LocalConsole() {
  // The keyboard and the display were built on ttyFd_, so they go before it is closed.
  ownKeyboard_.reset();
  display_.reset();
  if (ttyFd_ >= 0) close(ttyFd_);
}

void LocalConsole::AttachTerminal(bool localLogin, const std::string& portSetting) {
  if (!allowTerminal_ || display_) return;
  // Without a controlling terminal the open fails and the console stays in memory only. O_CLOEXEC
  // keeps this descriptor out of programs the door starts.
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  if (!localLogin && LineIsTerminal(fd, portSetting)) {
    close(fd);
    // With display_ still empty, NoteOnStderr goes on writing and keyboard_ stays as the
    // constructor set it.
    return;
  }
  ttyFd_ = fd;
  display_ = std::make_unique<TerminalDisplay>(fd);
  ownKeyboard_ = std::make_unique<TerminalKeyboard>(fd);
  keyboard_ = ownKeyboard_.get();
  display_->Invalidate();
  Refresh();
}

void LocalConsole::PutChar(uint8_t c) { interpreter_.LocalPutChar(c); }

void LocalConsole::WriteStatusBar(std::string_view text160) { interpreter_.WriteStatusBar(text160); }

void LocalConsole::ClearLocalScreen() { interpreter_.ClearLocalScreen(); }

int LocalConsole::CursorColumn() const { return interpreter_.LocalCursorColumn(); }

void LocalConsole::Refresh() {
  if (display_) display_->Update(screen_);
}

void LocalConsole::NoteOnStderr(std::string_view text) {
  // With a display the text is shown by Refresh, so a copy on standard error would appear twice.
  if (display_ || text.empty()) return;
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  ssize_t ignored = write(2, out.data(), out.size());
  (void)ignored;
}

void LocalConsole::ShowStartupMessage(std::string_view text) {
  for (char c : text) {
    if (c == '\n') PutChar('\r');
    PutChar(static_cast<uint8_t>(c));
  }
  Refresh();
  NoteOnStderr(text);
}

void LocalConsole::Suspend() {
  if (ownKeyboard_) ownKeyboard_->Suspend();
  if (display_) display_->Suspend();
}

void LocalConsole::Resume() {
  if (ownKeyboard_) ownKeyboard_->Resume();
  if (display_) {
    display_->Resume();
    // Paints the whole of screen_ again, since the terminal may have been written on while it was
    // suspended.
    display_->Redraw(screen_);
  }
}

bool LocalConsole::KeyWaiting() { return keyboard_ != nullptr && keyboard_->KeyWaiting(); }

// A console without a keyboard answers 0 instead of waiting.
uint16_t LocalConsole::ReadKey() { return keyboard_ != nullptr ? keyboard_->ReadKey() : 0; }

}  // namespace tw
