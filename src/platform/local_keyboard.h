// The sysop's keyboard at the local screen, as the door's key fetch sees it:
// is a key waiting, and read it, in PC BIOS key codes (key_decoder.h).
#pragma once

#include <termios.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>

#include "platform/key_decoder.h"

namespace tw {

class LocalKeyboard {
 public:
  virtual ~LocalKeyboard() = default;
  virtual bool KeyWaiting() = 0;
  // The next key, 0 when none is waiting. Never blocks.
  virtual uint16_t ReadKey() = 0;
  // The descriptor a wait for keys watches; -1 when there is none to watch
  // (a fake, or a terminal that has hung up or been handed to a child).
  virtual int WaitDescriptor() const { return -1; }
  // The keyboard was there and has gone for good (its terminal hung up or
  // reached its end): no key will ever come from it again.
  virtual bool Gone() const { return false; }
};

// The keyboard of the sysop's terminal. While it is held the terminal is raw:
// no echo, no line buffering, no signals from keys, no CR/LF translation. The
// modes are put back by the destructor, by Suspend, and also when the program
// ends by exit() or by a signal (terminal_restore.h).
class TerminalKeyboard : public LocalKeyboard {
 public:
  // Milliseconds of a monotonic clock; tests pass their own.
  using MsClock = std::function<int64_t()>;

  // fd is not owned; -1 gives a keyboard that never has a key. A descriptor
  // that is not a terminal (a pipe in a test) is read without mode changes.
  explicit TerminalKeyboard(int fd, int escapeTimeoutMs = kEscapeTimeoutMs, MsClock nowMs = {},
                            bool alternativeBindings = true);
  TerminalKeyboard(int fd, KeyDecoderOptions options, int escapeTimeoutMs = kEscapeTimeoutMs, MsClock nowMs = {});
  ~TerminalKeyboard() override;
  TerminalKeyboard(const TerminalKeyboard&) = delete;
  TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;

  // Reads what has arrived without waiting; a lone Esc counts once no byte
  // has followed it for the escape timeout.
  bool KeyWaiting() override;
  uint16_t ReadKey() override;
  int WaitDescriptor() const override { return Active() && !suspended_ ? fd_ : -1; }
  bool Gone() const override { return fd_ >= 0 && gone_ && !decoder_.HasKey(); }

  // Gives the terminal to a shell or child program with the modes it had at
  // the start, and stops reading it; Resume takes it back in raw mode.
  void Suspend();
  void Resume();

  bool IsRaw() const { return raw_; }
  // Bytes of an unfinished key are held: they become a key (or are dropped)
  // once the escape timeout has passed without more.
  bool HoldsPartialKey() const { return decoder_.Pending(); }
  // False without a terminal or once it has hung up.
  bool Active() const { return fd_ >= 0 && !gone_; }

 private:
  void Pump();
  void EnterRaw();
  void LeaveRaw();

  int fd_ = -1;
  bool tty_ = false;
  termios saved_{};
  bool raw_ = false;
  bool suspended_ = false;
  bool gone_ = false;
  KeyDecoder decoder_;
  int escapeTimeoutMs_;
  MsClock nowMs_;
  int64_t lastByteMs_ = 0;
};

// Keys queued by a test.
class FakeKeyboard : public LocalKeyboard {
 public:
  void Push(uint16_t key) { keys_.push_back(key); }
  // Each byte as a plain key (its ASCII code).
  void PushText(std::string_view text);
  bool KeyWaiting() override { return !keys_.empty(); }
  uint16_t ReadKey() override;
  size_t Waiting() const { return keys_.size(); }
  // The terminal goes away once the queued keys are read.
  void Close() { closed_ = true; }
  bool Gone() const override { return closed_ && keys_.empty(); }

 private:
  std::deque<uint16_t> keys_;
  bool closed_ = false;
};

}  // namespace tw
