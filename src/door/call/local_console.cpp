#include "door/call/local_console.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/sysop_terminal.h"

namespace tw {

namespace {

void WriteToStderr(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(2, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

LocalConsole::LocalConsole(LocalKeyboard* keyboard) : interpreter_(screen_), keyboard_(keyboard) {}

LocalConsole::~LocalConsole() {
  ownKeyboard_.reset();
  display_.reset();
  if (ttyFd_ >= 0) close(ttyFd_);
  WriteToStderr(stderrNotes_);
}

void LocalConsole::AttachTerminal(bool localLogin, const PortChoice& port) {
  if (!allowTerminal_ || display_) return;
  int lineFd = -1;
  bool opened = false;
  if (!localLogin && port.kind == PortChoice::Kind::kDevice) {
    // Opened only to be compared with the controlling terminal.
    lineFd = open(port.path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    opened = true;
  } else if (!localLogin) {
    lineFd = port.InputFd();
  }
  int fd = OpenSysopTerminal(lineFd);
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
  if (display_) {
    stderrNotes_ += text;
  } else {
    WriteToStderr(text);
  }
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
    display_->Redraw(screen_);
  }
}

bool LocalConsole::KeyWaiting() { return keyboard_ != nullptr && keyboard_->KeyWaiting(); }

uint16_t LocalConsole::ReadKey() { return keyboard_ != nullptr ? keyboard_->ReadKey() : 0; }

}  // namespace tw
