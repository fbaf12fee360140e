#include "platform/transfer_relay.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "platform/line_codec.h"

namespace tw {

namespace {

// While the program has ended but the caller still takes its last bytes.
constexpr int kFinishWaitMs = 50;
// A program that has ended but left something holding its output pty (a
// process of its own started in the background) is not waited for longer
// than this without a byte.
constexpr int kProgramQuietMs = 1000;

bool WouldBlock(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

// The program's side: 8 bits through untouched both ways, no echo, no line
// editing, no signal keys, no flow control, no CR or NL changes.
bool MakeRaw(int fd) {
  termios mode;
  if (tcgetattr(fd, &mode) != 0) return false;
  cfmakeraw(&mode);
  mode.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR);
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
  mode.c_cflag = (mode.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8 | CREAD;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &mode) == 0;
}

}  // namespace

void TransferRelay::Queue::Consume(size_t n) {
  head += n;
  if (head == bytes.size()) {
    bytes.clear();
    head = 0;
  } else if (head >= kRelayBufferBytes) {
    bytes.erase(0, head);
    head = 0;
  }
}

bool TransferRelay::OpenPty(Pty& pty, std::string& error) {
  pty.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (pty.master < 0) {
    error = std::string("no pty: ") + std::strerror(errno);
    return false;
  }
  char name[128];
  if (grantpt(pty.master) == 0 && unlockpt(pty.master) == 0 && ptsname_r(pty.master, name, sizeof name) == 0)
    pty.slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty.slave >= 0 && MakeRaw(pty.slave)) return true;
  error = std::string("pty: ") + std::strerror(errno);
  if (pty.slave >= 0) close(pty.slave);
  close(pty.master);
  pty = Pty{};
  return false;
}

std::unique_ptr<TransferRelay> TransferRelay::Open(int lineIn, int lineOut, LineCodec& codec, int64_t stallMs,
                                                   std::string& error) {
  Pty in, out;
  if (!OpenPty(in, error)) return nullptr;
  if (!OpenPty(out, error)) {
    close(in.slave);
    close(in.master);
    return nullptr;
  }
  return std::unique_ptr<TransferRelay>(new TransferRelay(in, out, lineIn, lineOut, codec, stallMs));
}

TransferRelay::TransferRelay(Pty in, Pty out, int lineIn, int lineOut, LineCodec& codec, int64_t stallMs)
    : in_(in), out_(out), lineIn_(lineIn), lineOut_(lineOut), codec_(codec), stallMs_(stallMs) {
  // Both flags are read before either is changed: the descriptors may share
  // one open file description.
  savedInFlags_ = fcntl(lineIn_, F_GETFL);
  savedOutFlags_ = lineOut_ != lineIn_ ? fcntl(lineOut_, F_GETFL) : -1;
  if (savedInFlags_ >= 0) fcntl(lineIn_, F_SETFL, savedInFlags_ | O_NONBLOCK);
  if (savedOutFlags_ >= 0) fcntl(lineOut_, F_SETFL, savedOutFlags_ | O_NONBLOCK);
  struct stat st;
  outIsSocket_ = fstat(lineOut_, &st) == 0 && S_ISSOCK(st.st_mode);
  lastCallerProgressMs_ = MonotonicMs();
}

TransferRelay::~TransferRelay() {
  if (savedOutFlags_ >= 0) fcntl(lineOut_, F_SETFL, savedOutFlags_);
  if (savedInFlags_ >= 0) fcntl(lineIn_, F_SETFL, savedInFlags_);
  for (Pty* pty : {&in_, &out_}) {
    if (pty->slave >= 0) close(pty->slave);
    close(pty->master);
  }
}

void TransferRelay::Attach(ChildHooks& hooks) {
  hooks.watch = [this](pollfd* fds) { return Watch(fds); };
  hooks.onWake = [this] { Pump(); };
}

int TransferRelay::Watch(pollfd* fds) const {
  int count = 0;
  // Encoding at most doubles what is read from the pty.
  const bool roomForCaller = toCaller_.size() + 2 <= kRelayBufferBytes;
  if (roomForCaller && !programEnded_) fds[count++] = pollfd{out_.master, POLLIN, 0};
  if (toProgram_.size() > 0 && !finishing_) fds[count++] = pollfd{in_.master, POLLOUT, 0};
  if (gone_) return count;
  short inEvents = !finishing_ && roomForCaller && toProgram_.size() < kRelayBufferBytes ? POLLIN : 0;
  short outEvents = toCaller_.size() > 0 ? POLLOUT : 0;
  if (lineIn_ == lineOut_) {
    if ((inEvents | outEvents) != 0) fds[count++] = pollfd{lineIn_, static_cast<short>(inEvents | outEvents), 0};
  } else {
    if (inEvents != 0) fds[count++] = pollfd{lineIn_, inEvents, 0};
    if (outEvents != 0) fds[count++] = pollfd{lineOut_, outEvents, 0};
  }
  return count;
}

void TransferRelay::Pump() {
  for (bool moved = true; moved;) {
    moved = SendToCaller();
    moved = ReadProgram() || moved;
    if (!finishing_) {
      moved = WriteProgram() || moved;
      moved = ReadCaller() || moved;
    }
  }
}

bool TransferRelay::SendToCaller() {
  if (gone_ || toCaller_.size() == 0) return false;
  ssize_t n = outIsSocket_ ? send(lineOut_, toCaller_.data(), toCaller_.size(), MSG_NOSIGNAL | MSG_DONTWAIT)
                           : write(lineOut_, toCaller_.data(), toCaller_.size());
  if (n > 0) {
    toCaller_.Consume(static_cast<size_t>(n));
    lastCallerProgressMs_ = MonotonicMs();
    return true;
  }
  if (n < 0 && (WouldBlock(errno) || errno == ENOBUFS)) return false;
  CallerHasGone();  // EPIPE, ECONNRESET, EIO...
  return false;
}

bool TransferRelay::ReadProgram() {
  if (programEnded_ || toCaller_.size() + 2 > kRelayBufferBytes) return false;
  char buffer[8192];
  size_t want = std::min(sizeof buffer, (kRelayBufferBytes - toCaller_.size()) / 2);
  ssize_t n = read(out_.master, buffer, want);
  programDry_ = n <= 0;
  // EIO: every slave side is closed and everything written to it was read.
  if (n < 0 && errno == EIO) programEnded_ = true;
  if (n <= 0) return false;
  fromProgram_ += n;
  // The clock of a stall starts when bytes begin to wait, not at the last send.
  if (toCaller_.size() == 0) lastCallerProgressMs_ = MonotonicMs();
  if (gone_) return true;  // nobody to send them to; the program is being ended
  codec_.Encode(std::string_view(buffer, static_cast<size_t>(n)), toCaller_.bytes);
  return true;
}

bool TransferRelay::WriteProgram() {
  if (toProgram_.size() == 0) return false;
  ssize_t n = write(in_.master, toProgram_.data(), toProgram_.size());
  if (n <= 0) return false;
  toProgram_.Consume(static_cast<size_t>(n));
  toProgramCount_ += n;
  return true;
}

bool TransferRelay::ReadCaller() {
  if (gone_) return false;
  // Answers to the caller's commands go out with the program's bytes, so
  // both queues need room for what is read.
  size_t room = std::min(kRelayBufferBytes - std::min(kRelayBufferBytes, toProgram_.size()),
                         kRelayBufferBytes - std::min(kRelayBufferBytes, toCaller_.size()));
  if (room == 0) return false;
  char buffer[8192];
  ssize_t n = read(lineIn_, buffer, std::min(room, sizeof buffer));
  if (n > 0) {
    const bool wasEmpty = toCaller_.size() == 0;
    codec_.Decode(std::string_view(buffer, static_cast<size_t>(n)), toProgram_.bytes, toCaller_.bytes);
    if (wasEmpty && toCaller_.size() > 0) lastCallerProgressMs_ = MonotonicMs();
    return true;
  }
  if (n < 0 && WouldBlock(errno)) return false;
  CallerHasGone();  // end of file: the caller hung up
  return false;
}

void TransferRelay::CallerHasGone() {
  gone_ = true;
  toCaller_ = Queue{};
}

bool TransferRelay::Stalled() const {
  return !gone_ && toCaller_.size() > 0 && MonotonicMs() - lastCallerProgressMs_ >= stallMs_;
}

void TransferRelay::Finish() {
  finishing_ = true;
  toProgram_ = Queue{};
  // With the door's slave side closed the master reads what the program
  // wrote to the end, then EIO: nothing is taken for the end too early.
  close(out_.slave);
  out_.slave = -1;
  int64_t lastProgramByte = MonotonicMs();
  for (;;) {
    const int64_t before = fromProgram_;
    Pump();
    if (fromProgram_ != before) lastProgramByte = MonotonicMs();
    if (gone_ || Stalled()) return;
    const bool programDone =
        programEnded_ || (programDry_ && MonotonicMs() - lastProgramByte >= kProgramQuietMs);
    if (programDone && toCaller_.size() == 0) return;
    pollfd fds[kChildWatchMax];
    int count = Watch(fds);
    if (count == 0) return;
    poll(fds, static_cast<nfds_t>(count), kFinishWaitMs);
  }
}

}  // namespace tw
