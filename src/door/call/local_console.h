// The sysop's side of the call: the local screen (an 80x25 model that the ANSI
// interpreter and the status bar write into, drawn on the sysop's terminal
// when there is one) and the local keyboard.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "door/screen/ansi_interpreter.h"
#include "platform/local_keyboard.h"
#include "platform/screen_model.h"
#include "platform/terminal_display.h"

namespace tw {

class LocalConsole {
 public:
  // Without a terminal the screen is kept in memory only and no sysop keys
  // arrive; tests give a fake keyboard.
  explicit LocalConsole(LocalKeyboard* keyboard = nullptr);
  ~LocalConsole();

  // Lets the console use the controlling terminal (the real program does; tests do not).
  void AllowTerminal(bool allow) { allowTerminal_ = allow; }
  // Once the drop file is read: draws on the controlling terminal and reads
  // the sysop's keys from it, unless that terminal is the caller's line (the
  // same device, or the line is the controlling terminal): sysop keys never
  // come from the caller. portSetting is the resolved one (ResolvePortSetting).
  void AttachTerminal(bool localLogin, const std::string& portSetting);

  void PutChar(uint8_t c);
  void WriteStatusBar(std::string_view text160);
  void ClearLocalScreen();
  int CursorColumn() const;
  // Draws what changed on the sysop's terminal, if there is one.
  void Refresh();
  // Messages shown before the line is open: on the screen, and on standard
  // error when there is no terminal to show them, so a failure is never silent.
  void ShowStartupMessage(std::string_view text);
  // Writes text to standard error when there is no terminal to show it.
  void NoteOnStderr(std::string_view text);

  bool HasDisplay() const { return display_ != nullptr; }
  // Draws on a descriptor of the caller's choosing (not closed here), with
  // no keyboard of its own: for tests of what happens only while the sysop
  // sees the screen.
  void ShowOn(int fd);
  // Gives the sysop's terminal to a shell or child program, and takes it back.
  void Suspend();
  void Resume();
  // The sysop's terminal descriptor, -1 when there is none.
  int TerminalFd() const { return ttyFd_; }
  bool KeyWaiting();
  uint16_t ReadKey();
  // The keyboard's descriptor for a wait, -1 when there is none.
  int KeyboardDescriptor() const { return keyboard_ != nullptr ? keyboard_->WaitDescriptor() : -1; }
  LocalKeyboard* keyboard() { return keyboard_; }
  ScreenModel& screen() { return screen_; }
  const ScreenModel& screen() const { return screen_; }
  TerminalDisplay* display() { return display_.get(); }

 private:
  ScreenModel screen_;
  AnsiInterpreter interpreter_;
  std::unique_ptr<TerminalDisplay> display_;
  std::unique_ptr<TerminalKeyboard> ownKeyboard_;
  LocalKeyboard* keyboard_;
  int ttyFd_ = -1;
  bool allowTerminal_ = false;
};

}  // namespace tw
