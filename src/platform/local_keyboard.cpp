/*
 * Turns the bytes of a terminal into key codes without ever blocking. Pump moves what has arrived
 * into the decoder and ends an unfinished sequence when its time is up; KeyWaiting and ReadKey
 * work on the decoder's queue. Raw mode is entered by the constructor and Resume and left by
 * Suspend and the destructor, with the restore for an unexpected end armed just as long.
 */
#include "platform/local_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/terminal_restore.h"

namespace tw {
namespace {

// Reads per call are bounded so a flood of input cannot hold the door.
constexpr int kMaxReadsPerPump = 16;

}  // namespace

TerminalKeyboard::TerminalKeyboard(int fd, int escapeTimeoutMs, MsClock nowMs, bool alternativeBindings)
    : TerminalKeyboard(
          fd, KeyDecoderOptions{alternativeBindings ? KeyBindings::kDoor : KeyBindings::kNone, HighBytes::kUtf8OrMeta},
          escapeTimeoutMs, std::move(nowMs)) {}

TerminalKeyboard::TerminalKeyboard(int fd, KeyDecoderOptions options, int escapeTimeoutMs, MsClock nowMs)
    : fd_(fd),
      decoder_(options),
      escapeTimeoutMs_(escapeTimeoutMs),
      nowMs_(nowMs ? std::move(nowMs) : MsClock(MonotonicMs)) {
  // Only a real terminal has modes to save; for a pipe tty_ stays false and EnterRaw does nothing.
  if (fd_ >= 0 && isatty(fd_) && tcgetattr(fd_, &saved_) == 0) {
    tty_ = true;
    EnterRaw();
  }
}

TerminalKeyboard::~TerminalKeyboard() { LeaveRaw(); }

void TerminalKeyboard::EnterRaw() {
  if (!tty_ || raw_) return;
  termios raw = saved_;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~OPOST;
  // Without ISIG, Ctrl-C and Ctrl-Z arrive as bytes 3 and 26 instead of raising signals.
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  // Armed before the modes change, so that a signal in between cannot leave the terminal raw;
  // disarmed again if the change fails.
  ArmModeRestore(fd_, saved_);
  if (tcsetattr(fd_, TCSANOW, &raw) == 0) {
    raw_ = true;
  } else {
    DisarmModeRestore();
  }
}

void TerminalKeyboard::LeaveRaw() {
  if (!raw_) return;
  tcsetattr(fd_, TCSANOW, &saved_);
  // The reverse order of EnterRaw: the restore stays armed until the saved modes are back.
  DisarmModeRestore();
  raw_ = false;
}

void TerminalKeyboard::Suspend() {
  suspended_ = true;
  LeaveRaw();
}

void TerminalKeyboard::Resume() {
  if (!suspended_) return;
  suspended_ = false;
  // Half a sequence from before the child ran belongs to nothing now.
  if (decoder_.Pending()) decoder_.Timeout();
  EnterRaw();
}

void TerminalKeyboard::Pump() {
  if (!Active() || suspended_) return;
  // At 64 bytes a read, one call takes at most 1024 bytes; the rest waits for the next call.
  for (int reads = 0; reads < kMaxReadsPerPump; ++reads) {
    pollfd p{fd_, POLLIN, 0};
    int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    if (p.revents & POLLIN) {
      char buffer[64];
      ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        decoder_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
        lastByteMs_ = nowMs_();
        continue;
      }
      // Nothing is lost here, so it tries again; each retry counts towards the limit, which ends
      // the loop.
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    }
    gone_ = true;  // hung up, closed or failing: no more keys from here
    break;
  }
  // Once the terminal is gone no byte can complete the sequence, so it is ended without waiting
  // for the timeout.
  if (decoder_.Pending() && (gone_ || nowMs_() - lastByteMs_ >= escapeTimeoutMs_)) decoder_.Timeout();
}

bool TerminalKeyboard::KeyWaiting() {
  Pump();
  return decoder_.HasKey();
}

uint16_t TerminalKeyboard::ReadKey() {
  if (!decoder_.HasKey()) Pump();
  return decoder_.TakeKey();
}

void FakeKeyboard::PushText(std::string_view text) {
  for (char c : text) keys_.push_back(static_cast<uint8_t>(c));
}

uint16_t FakeKeyboard::ReadKey() {
  if (keys_.empty()) return 0;
  uint16_t key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace tw
