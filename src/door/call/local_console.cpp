/*
 * Keeps the sysop's screen as a model in memory: characters and the status bar go through one
 * interpreter into it, and Refresh paints it when a display exists. AttachTerminal builds the
 * display and the keyboard on one descriptor, which the console owns and closes; ShowOn makes only
 * a display, on a descriptor that stays its giver's. With no display the model is still written,
 * and startup text also goes to standard error.
 */
#include "door/call/local_console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/sysop_terminal.h"

namespace tw {

namespace {

// The descriptor of the caller's line as TARNWICK_PORT names it (-1 when it
// names none); a device is opened just to look at it.
int CallerLineFd(const std::string& portSetting, bool& opened) {
  opened = false;
  if (portSetting == "stdio") return 0;
  // "fd:5" gives 5: the number starts after the three characters of the prefix.
  if (portSetting.rfind("fd:", 0) == 0) return std::atoi(portSetting.c_str() + 3);
  if (portSetting.empty()) return -1;
  opened = true;
  // O_NOCTTY keeps this look from making the caller's device the door's controlling terminal, and
  // O_NONBLOCK keeps the open from waiting for carrier.
  return open(portSetting.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace

LocalConsole::LocalConsole(LocalKeyboard* keyboard) : interpreter_(screen_), keyboard_(keyboard) {}

LocalConsole::~LocalConsole() {
  // Both objects work on ttyFd_, so they go before it is closed.
  ownKeyboard_.reset();
  display_.reset();
  if (ttyFd_ >= 0) close(ttyFd_);
}

void LocalConsole::AttachTerminal(bool localLogin, const std::string& portSetting) {
  if (!allowTerminal_ || display_) return;
  bool opened = false;
  int lineFd = localLogin ? -1 : CallerLineFd(portSetting, opened);
  int fd = OpenSysopTerminal(lineFd);
  // Only a descriptor opened for the comparison is closed; with "stdio" or "fd:" it is the
  // caller's live line.
  if (opened && lineFd >= 0) close(lineFd);
  if (fd < 0) return;
  ttyFd_ = fd;
  display_ = std::make_unique<TerminalDisplay>(fd);
  ownKeyboard_ = std::make_unique<TerminalKeyboard>(fd);
  keyboard_ = ownKeyboard_.get();
  display_->Invalidate();
  Refresh();
}

void LocalConsole::ShowOn(int fd) {
  display_ = std::make_unique<TerminalDisplay>(fd);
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
  if (display_ || text.empty()) return;
  ssize_t ignored = write(2, text.data(), text.size());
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
    // A full redraw, since the program that had the terminal may have written over what was drawn.
    display_->Redraw(screen_);
  }
}

bool LocalConsole::KeyWaiting() { return keyboard_ != nullptr && keyboard_->KeyWaiting(); }

uint16_t LocalConsole::ReadKey() { return keyboard_ != nullptr ? keyboard_->ReadKey() : 0; }

}  // namespace tw
