/*
 * Plays the caller's end of a telnet line without a thread of its own: bytes come in when WaitFor,
 * Drain or Read is called. Read takes one chunk from the socket, keeps it raw and passes it byte
 * by byte to Feed, a state machine that parts data from commands and answers offers on the spot
 * through SendWire. Type is the way out for keys. Once a read ends or fails, the closed flag stops
 * further waiting.
 */
#include "test_support/telnet_peer.h"

#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

namespace tw {

namespace {

constexpr uint8_t kIac = 255, kWill = 251, kWont = 252, kDo = 253, kDont = 254, kSb = 250, kSe = 240;

int64_t Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

TelnetPeer::TelnetPeer(int fd, Policy policy) : fd_(fd), policy_(policy) {}

TelnetPeer::~TelnetPeer() {
  if (fd_ >= 0) close(fd_);
}

// MSG_NOSIGNAL turns a write to a closed line into an error instead of a SIGPIPE that would end
// the test. On an error the rest of the wire is dropped without a report.
void TelnetPeer::SendWire(std::string_view wire) {
  while (!wire.empty()) {
    ssize_t n = send(fd_, wire.data(), wire.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    wire.remove_prefix(static_cast<size_t>(n));
  }
}

void TelnetPeer::Type(std::string_view keys, std::string_view between) {
  const bool binaryOut = policy_ == Policy::kAgree;
  std::string wire;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) wire += between;
    wire.push_back(keys[i]);
    if (static_cast<uint8_t>(keys[i]) == kIac) wire.push_back(keys[i]);
    if (keys[i] == '\r' && !binaryOut) wire.push_back('\0');
  }
  SendWire(wire);
}

void TelnetPeer::Feed(uint8_t b) {
  switch (state_) {
    case 0:
      if (b == kIac) {
        state_ = 1;
      } else if (!(b == 0 && lastCr_ && !binaryIn_)) {
        data_.push_back(static_cast<char>(b));
        lastCr_ = b == '\r';
      } else {
        // The NUL that pads a CR is swallowed, so CR NUL A is kept as CR A. Once the door sends
        // binary, a NUL is data.
        lastCr_ = false;
      }
      return;
    case 1:
      state_ = 0;
      if (b == kIac) {
        data_.push_back(static_cast<char>(b));
      } else if (b >= kWill) {
        verb_ = b;
        state_ = 2;
      } else if (b == kSb) {
        state_ = 3;
      }
      return;
    case 2: {
      state_ = 0;
      commands_.emplace_back(verb_, b);
      const uint8_t side = verb_ == kWill || verb_ == kWont ? 0 : 1;  // 0: the door's side
      if (verb_ == kWill && b == 0) binaryIn_ = policy_ == Policy::kAgree;
      if (policy_ == Policy::kSilent) return;
      const bool known = b == 1 || b == 3 || b == 0;
      // Echo is agreed to on the door's side alone: WILL 1 gets DO, while DO 1 gets WONT.
      const bool agree = known && !(b == 0 && policy_ == Policy::kRefuseBinary) && !(b == 1 && side == 1);
      // Answered once: a second request, or an answer to ours, is not answered.
      std::pair<uint8_t, uint8_t> key(side, b);
      if (std::find(answered_.begin(), answered_.end(), key) != answered_.end()) return;
      answered_.push_back(key);
      if (verb_ == kWont || verb_ == kDont) return;  // off is where it starts
      uint8_t answer = side == 0 ? (agree ? kDo : kDont) : (agree ? kWill : kWont);
      const char wire[3] = {static_cast<char>(kIac), static_cast<char>(answer), static_cast<char>(b)};
      SendWire(std::string_view(wire, 3));
      return;
    }
    case 3:
      if (b == kIac) state_ = 4;
      return;
    default:
      // An IAC inside a subnegotiation ends it when SE follows; a doubled IAC returns to skipping.
      state_ = b == kSe ? 0 : 3;
      return;
  }
}

void TelnetPeer::Read(int timeoutMs) {
  if (closed_) return;
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return;
  char buffer[4096];
  ssize_t n = read(fd_, buffer, sizeof buffer);
  if (n <= 0) {
    closed_ = true;
    return;
  }
  wire_.append(buffer, static_cast<size_t>(n));
  for (ssize_t i = 0; i < n; ++i) Feed(static_cast<uint8_t>(buffer[i]));
}

bool TelnetPeer::WaitFor(std::string_view text, int timeoutMs) {
  int64_t end = Now() + timeoutMs;
  // Searching again from the mark finds a text that arrived split over two reads.
  while (data_.find(text, mark_) == std::string::npos) {
    if (closed_ || Now() > end) return false;
    if (idle) idle();
    Read(20);
  }
  return true;
}

void TelnetPeer::Drain(int ms) {
  int64_t end = Now() + ms;
  while (Now() < end && !closed_) {
    if (idle) idle();
    Read(10);
  }
}

}  // namespace tw
