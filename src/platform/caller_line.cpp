/*
 * Moves the caller's bytes between the door and a serial device, a descriptor or the standard
 * streams. Output waits in a ring that WriteQueued empties, input in a flat buffer that
 * PortReceive reads, and Pump polls without waiting to serve both. Arm makes the line raw and
 * non-blocking and must run before any transfer; RestoreModes and RestoreFlags undo it, and the
 * next transfer arms it again. Once MarkDead has run, sends are swallowed and carrier reads as
 * lost. A fake line with scripted input stands in for all this in memory.
 */
#include "platform/caller_line.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/clock.h"
#include "platform/telnet_session.h"
#include "platform/text.h"

namespace tw {

namespace {

// With carrier gone on a device the modem may hold clear-to-send low for
// ever; after this long without progress the queue is given up.
constexpr int64_t kStalledQueueMs = 3000;

bool IsSocket(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// Standard input and output are often one terminal under two descriptors; one saved mode then
// serves both.
bool SameTerminal(int a, int b) {
  struct stat sa, sb;
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev && sa.st_ino == sb.st_ino;
}

// Negative flags mean F_GETFL failed, and the descriptor is left as it is.
void SetNonBlocking(int fd, int flags) {
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// A pipe without a reader raises SIGPIPE on writing. The door ignores it,
// but the line must not depend on that: the signal is held back around the
// write and a SIGPIPE caused by it is taken away again. A terminal never
// raises it (a hung-up one fails with EIO), so its writes need none of this.
ssize_t WriteQuietly(int fd, const iovec* parts, int count) {
  sigset_t pipeOnly, old, pending;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  sigprocmask(SIG_BLOCK, &pipeOnly, &old);
  sigpending(&pending);
  bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
  ssize_t n = writev(fd, parts, count);
  int err = errno;
  // The signal must be taken before the old mask returns, or it would be delivered then. One that
  // was pending before the write belongs to someone else and stays. The zero timeout keeps this
  // from waiting.
  if (n < 0 && err == EPIPE && !alreadyPending) {
    timespec zero{};
    sigtimedwait(&pipeOnly, nullptr, &zero);
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  errno = err;
  return n;
}

// B0 stands for a speed not in the table: ParseLineSettings refuses it, and DeviceMode leaves the
// device's speed as it was.
speed_t SpeedCode(int speed) {
  struct Entry {
    int speed;
    speed_t code;
  };
  static constexpr Entry kSpeeds[] = {
      {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},   {4800, B4800},
      {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600}, {115200, B115200},
      {230400, B230400}, {460800, B460800}, {921600, B921600},
  };
  for (const Entry& e : kSpeeds)
    if (e.speed == speed) return e.code;
  return B0;
}

}  // namespace

// Reads a speed followed by exactly parity, data bits and stop bits: "2400E71" gives 2400, even
// parity, 7 data bits and 1 stop bit. Trailing blanks and NULs are dropped first.
std::optional<LineSettings> ParseLineSettings(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  size_t i = 0;
  long speed = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    speed = speed * 10 + (text[i] - '0');
    // Checked on each digit, so neither the long nor the later cast to int can overflow, however
    // many digits come.
    if (speed > 10000000) return std::nullopt;
    ++i;
  }
  if (i == 0 || text.size() - i != 3) return std::nullopt;
  LineSettings s;
  s.speed = static_cast<int>(speed);
  const char parity = UpperAscii(text[i]);
  if (parity != 'N' && parity != 'E' && parity != 'O') return std::nullopt;
  s.parity = parity;
  // A character that is no digit gives a number outside the ranges tested below, so it needs no
  // check of its own: 'A' gives 17.
  s.dataBits = text[i + 1] - '0';
  s.stopBits = text[i + 2] - '0';
  if (s.dataBits < 5 || s.dataBits > 8 || (s.stopBits != 1 && s.stopBits != 2)) return std::nullopt;
  if (SpeedCode(s.speed) == B0) return std::nullopt;
  return s;
}

// Starts from the device's own mode, so settings not touched here survive. cfmakeraw has to come
// first because it sets 8 bits without parity, which would undo the caller's choice. For 7 bits
// and odd parity the result has CS7 with both PARENB and PARODD.
termios DeviceMode(const termios& base, const LineSettings& settings, bool requireCts) {
  termios mode = base;
  cfmakeraw(&mode);
  mode.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | HUPCL | CRTSCTS);
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  int bits = std::clamp(settings.dataBits, 5, 8);
  // CLOCAL makes the driver ignore the carrier line; CheckModemLines watches it instead.
  mode.c_cflag |= kSizes[bits - 5] | CREAD | CLOCAL;
  if (settings.parity != 'N') mode.c_cflag |= PARENB;
  if (settings.parity == 'O') mode.c_cflag |= PARODD;
  if (settings.stopBits == 2) mode.c_cflag |= CSTOPB;
  if (requireCts) mode.c_cflag |= CRTSCTS;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  speed_t speed = SpeedCode(settings.speed);
  if (speed != B0) {
    cfsetispeed(&mode, speed);
    cfsetospeed(&mode, speed);
  }
  return mode;
}

std::string ComPortDevice(char dropFileComPort) {
  if (dropFileComPort < '1' || dropFileComPort > '9') return "";
  // Drop file ports count from 1 and the devices from 0, so '1' is /dev/ttyS0 and '9' is
  // /dev/ttyS8.
  return "/dev/ttyS" + std::to_string(dropFileComPort - '1');
}

std::string ResolvePortSetting(std::string_view portEnv, char dropFileComPort) {
  return portEnv.empty() ? ComPortDevice(dropFileComPort) : std::string(portEnv);
}

int PortChoice::InputFd() const {
  if (kind == Kind::kStreams) return STDIN_FILENO;
  return kind == Kind::kDescriptor ? fd : -1;
}

PortChoice FailedPortChoice(int error) {
  PortChoice c;
  // A failed choice must not carry the success code, so kPortOk is replaced by a real error.
  c.error = error == kPortOk ? kPortUnknownLine : error;
  return c;
}

// The early returns hand back the untouched defaults, without the telnet flag. The prefix goes
// with streams and descriptors only: "telnet:fd:5" is descriptor 5 speaking telnet, while
// "telnet:" before a device path is not accepted.
PortChoice ParsePortSetting(std::string_view name) {
  PortChoice c;
  constexpr std::string_view kTelnet = "telnet:";
  const bool telnet = name.substr(0, kTelnet.size()) == kTelnet;
  if (telnet) name.remove_prefix(kTelnet.size());
  if (name == "stdio") {
    c.kind = PortChoice::Kind::kStreams;
  } else if (name.substr(0, 3) == "fd:") {
    const std::optional<int64_t> fd = ReadPlainDigits(name.substr(3), 7);
    if (!fd) return c;
    c.kind = PortChoice::Kind::kDescriptor;
    c.fd = static_cast<int>(*fd);
  } else if (!telnet && !name.empty() && name.front() == '/') {
    c.kind = PortChoice::Kind::kDevice;
    c.path = std::string(name);
  } else {
    return c;
  }
  c.telnet = telnet;
  c.error = kPortOk;
  return c;
}

bool IsOpenDescriptor(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

bool IsSocketOrTerminal(int fd) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return false;
  return S_ISSOCK(st.st_mode) || isatty(fd) == 1;
}

std::unique_ptr<CallerLine> MakeCallerLine(const PortChoice& choice) {
  std::unique_ptr<SystemCallerLine> line;
  switch (choice.kind) {
    case PortChoice::Kind::kStreams:
      line = SystemCallerLine::ForStreams(STDIN_FILENO, STDOUT_FILENO);
      break;
    case PortChoice::Kind::kDescriptor:
      line = SystemCallerLine::ForDescriptor(choice.fd);
      break;
    case PortChoice::Kind::kDevice:
      line = SystemCallerLine::ForDevice(choice.path);
      break;
    case PortChoice::Kind::kNone:
      return SystemCallerLine::Unusable(choice.error);
  }
  if (choice.telnet) line->SpeakTelnet();
  return line;
}

std::unique_ptr<CallerLine> MakeCallerLine(const char* portEnv, char dropFileComPort) {
  return MakeCallerLine(ParsePortSetting(ResolvePortSetting(portEnv != nullptr ? portEnv : "", dropFileComPort)));
}

// ---------------------------------------------------------------------------

SystemCallerLine::SystemCallerLine(Kind kind, int inFd, int outFd)
    : kind_(kind), inFd_(inFd), outFd_(outFd), isTerminal_(inFd >= 0 && isatty(inFd) == 1) {}

std::unique_ptr<SystemCallerLine> SystemCallerLine::ForStreams(int inFd, int outFd) {
  return std::unique_ptr<SystemCallerLine>(new SystemCallerLine(Kind::kStreams, inFd, outFd));
}

// One descriptor serves both directions, which is why the destructor closes only inFd_.
std::unique_ptr<SystemCallerLine> SystemCallerLine::ForDescriptor(int fd) {
  return std::unique_ptr<SystemCallerLine>(new SystemCallerLine(Kind::kDescriptor, fd, fd));
}

// Nothing is opened yet: the descriptors stay -1 until PortOpen has checked the settings.
std::unique_ptr<SystemCallerLine> SystemCallerLine::ForDevice(std::string path) {
  auto line = std::unique_ptr<SystemCallerLine>(new SystemCallerLine(Kind::kDevice, -1, -1));
  line->path_ = std::move(path);
  return line;
}

std::unique_ptr<SystemCallerLine> SystemCallerLine::Unusable(int error) {
  auto line = std::unique_ptr<SystemCallerLine>(new SystemCallerLine(Kind::kUnusable, -1, -1));
  line->unusableError_ = error == kPortOk ? kPortUnknownLine : error;
  return line;
}

void SystemCallerLine::SpeakTelnet() {
  if (!telnet_) telnet_ = std::make_unique<TelnetSession>();
}

LineCodec* SystemCallerLine::Codec() { return telnet_.get(); }

// Modes and flags go back while the descriptors are still open. Those of the standard streams are
// left open, since the rest of the process uses them.
SystemCallerLine::~SystemCallerLine() {
  RestoreModes();
  RestoreFlags();
  if ((kind_ == Kind::kDescriptor || kind_ == Kind::kDevice) && inFd_ >= 0) close(inFd_);
}

int SystemCallerLine::OpenDevice() {
  // O_NONBLOCK keeps the open from waiting for carrier, O_NOCTTY keeps the device from becoming
  // the controlling terminal, and O_CLOEXEC keeps it out of programs started later.
  int fd = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return kPortCannotOpen;
  termios mode;
  if (!isatty(fd) || tcgetattr(fd, &mode) != 0) {
    close(fd);
    return kPortNotTerminal;
  }
  int bits = 0;
  // A terminal without modem lines fails this call; CheckModemLines then does nothing, and only
  // errors on the line can end the call.
  hasModemLines_ = ioctl(fd, TIOCMGET, &bits) == 0;
  terminals_[0] = SavedTerminal{fd, mode};
  terminalCount_ = 1;
  inFd_ = outFd_ = fd;
  isTerminal_ = outIsTerminal_ = true;
  return kPortOk;
}

// Serves the first opening and the return after PortClose alike. A device takes new settings each
// time but keeps the descriptor it has; other kinds are examined only at the first opening.
int SystemCallerLine::PortOpen(std::string_view settings) {
  lookFresh_ = false;
  if (kind_ == Kind::kUnusable) return unusableError_;
  if (Active()) return kPortOk;
  if (kind_ == Kind::kDevice) {
    std::optional<LineSettings> parsed = ParseLineSettings(settings);
    if (!parsed) return kPortBadSettings;
    settings_ = *parsed;
    if (inFd_ < 0) {
      int r = OpenDevice();
      if (r != kPortOk) return r;
    }
  } else if (!open_ && !suspended_) {
    // The settings belong to a UART; a descriptor line has none to set.
    if (!IsOpenDescriptor(inFd_) || !IsOpenDescriptor(outFd_)) return kPortBadDescriptor;
    inIsSocket_ = IsSocket(inFd_);
    outIsSocket_ = IsSocket(outFd_);
    outIsTerminal_ = isatty(outFd_) == 1;
    termios mode;
    // The mode must be saved before Arm changes it, and only once: PortClose leaves the terminal
    // raw, so saving again on a resume would lose the mode that the destructor has to put back.
    if (isatty(inFd_) && tcgetattr(inFd_, &mode) == 0) terminals_[terminalCount_++] = SavedTerminal{inFd_, mode};
    if (outFd_ != inFd_ && isatty(outFd_) && !SameTerminal(inFd_, outFd_) && tcgetattr(outFd_, &mode) == 0)
      terminals_[terminalCount_++] = SavedTerminal{outFd_, mode};
  }
  // Noted before suspended_ is cleared below, as the flush at the end depends on it.
  bool resuming = suspended_;
  armed_ = false;
  // A device that refuses its mode is useless, so the opening fails. For the other kinds a refusal
  // is let pass and the line opens anyway.
  if (!Arm() && kind_ == Kind::kDevice) return kPortNotTerminal;
  open_ = true;
  suspended_ = false;
  // Offered once a connection: a host that negotiated already may answer
  // nothing, so nothing waits for the answers.
  if (telnet_ && !offered_) {
    offered_ = true;
    QueueWire(telnet_->StartNegotiation());
  }
  // Drops what came in while the line was suspended, so that it is not taken for answers to the
  // door's next prompt.
  if (resuming) FlushInput(resumeFlushMs_);
  return kPortOk;
}

void SystemCallerLine::QueueWire(std::string_view wire) {
  if (dead_) return;
  answers_.append(wire);
  MoveAnswers();
  WriteQueued();
}

// Answers go into the queue whole and between whole encoded bytes, so a
// partial write never splits a command from its option or FF from FF.
void SystemCallerLine::MoveAnswers() {
  size_t n = std::min(answers_.size(), static_cast<size_t>(kLineQueueSize - txCount_));
  if (n == 0 || dead_) return;
  // With room for 8 bytes and 9 bytes of answers, 6 are moved and 3 wait for the next call.
  n -= n % 3;  // whole three-byte commands
  if (n == 0) return;
  // The stall time counts from the moment the queue stops being empty; otherwise an idle spell
  // before it would count as a stall.
  if (txCount_ == 0) lastTxProgressMs_ = MonotonicMs();
  for (size_t i = 0; i < n; ++i)
    tx_[static_cast<size_t>((txHead_ + txCount_++) % kLineQueueSize)] = static_cast<uint8_t>(answers_[i]);
  answers_.erase(0, n);
}

bool SystemCallerLine::Arm() {
  if (armed_) return true;
  // Both flags are read before either is changed: the two descriptors may
  // share one open file description, and with it O_NONBLOCK.
  savedInFlags_ = fcntl(inFd_, F_GETFL);
  // With one descriptor for both ways -1 is kept, and RestoreFlags then skips the output side.
  savedOutFlags_ = outFd_ != inFd_ ? fcntl(outFd_, F_GETFL) : -1;
  SetNonBlocking(inFd_, savedInFlags_);
  if (outFd_ != inFd_) SetNonBlocking(outFd_, savedOutFlags_);
  bool ok = true;
  if (kind_ == Kind::kDevice) {
    ok = ApplyDeviceMode();
  } else {
    for (int i = 0; i < terminalCount_; ++i) {
      // Made from a copy, so the saved mode stays as it was found for RestoreModes.
      termios raw = terminals_[i].mode;
      cfmakeraw(&raw);  // no echo, no line editing, no signal keys, no CR/LF changes, 8 bits
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      if (tcsetattr(terminals_[i].fd, TCSANOW, &raw) != 0) ok = false;
    }
  }
  // Set even when a mode was refused, so that later transfers do not try again each time.
  armed_ = true;
  return ok;
}

bool SystemCallerLine::ApplyDeviceMode() {
  termios mode = DeviceMode(terminals_[0].mode, settings_, ctsRequired_);
  return tcsetattr(inFd_, TCSANOW, &mode) == 0;
}

// Both values were read before either was changed, so writing them back is right even when the two
// descriptors share one set of flags.
void SystemCallerLine::RestoreFlags() {
  if (savedOutFlags_ >= 0 && outFd_ != inFd_) fcntl(outFd_, F_SETFL, savedOutFlags_);
  if (savedInFlags_ >= 0) fcntl(inFd_, F_SETFL, savedInFlags_);
  savedInFlags_ = savedOutFlags_ = -1;
  armed_ = false;
}

void SystemCallerLine::RestoreModes() {
  for (int i = 0; i < terminalCount_; ++i) {
    termios mode = terminals_[i].mode;
    // Closing a device with HUPCL would hang the caller up on leaving the door.
    if (kind_ == Kind::kDevice) mode.c_cflag &= ~HUPCL;
    tcsetattr(terminals_[i].fd, TCSANOW, &mode);
  }
  // Makes the next transfer set raw mode again.
  armed_ = false;
}

// Lends the terminal out in its original state. The line still counts as open, and the next Pump
// or write arms it again.
void SystemCallerLine::RestoreTerminal() {
  lookFresh_ = false;
  RestoreModes();
  RestoreFlags();
}

void SystemCallerLine::PortRequireCts() {
  lookFresh_ = false;
  // Kept for later too: before the opening there is no device to set, and Arm then applies it
  // through ApplyDeviceMode.
  ctsRequired_ = true;
  if (Active() && kind_ == Kind::kDevice) ApplyDeviceMode();
}

// Only suspends: the descriptor stays open and the terminal stays raw, so the caller is not hung
// up and PortOpen can resume. The file flags do go back, since another program may share them.
void SystemCallerLine::PortClose() {
  lookFresh_ = false;
  if (!Active()) return;
  // The door drains before it closes; what is left is given up, as a UART's
  // queue is when its interrupts stop.
  txHead_ = txCount_ = 0;
  RestoreFlags();
  suspended_ = true;
}

// Output and telnet answers are dropped because nobody will take them. Received bytes stay in rx_.
void SystemCallerLine::MarkDead() {
  dead_ = true;
  txHead_ = txCount_ = 0;
  answers_.clear();
}

void SystemCallerLine::WriteQueued() {
  while (txCount_ > 0 && !dead_) {
    // The ring may wrap. If the head is 10 bytes before the end and 25 are queued, the parts are
    // 10 bytes from the head and 15 from the start, and one call writes both in order.
    int first = std::min(txCount_, kLineQueueSize - txHead_);
    iovec parts[2] = {{&tx_[static_cast<size_t>(txHead_)], static_cast<size_t>(first)},
                      {&tx_[0], static_cast<size_t>(txCount_ - first)}};
    int count = txCount_ > first ? 2 : 1;
    ssize_t n;
    if (outIsSocket_) {
      msghdr msg{};
      msg.msg_iov = parts;
      msg.msg_iovlen = static_cast<size_t>(count);
      // MSG_NOSIGNAL spares sockets the signal juggling of WriteQuietly, and MSG_DONTWAIT keeps
      // this one call from blocking.
      n = sendmsg(outFd_, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
    } else if (outIsTerminal_) {
      n = writev(outFd_, parts, count);
    } else {
      n = WriteQuietly(outFd_, parts, count);
    }
    if (n > 0) {
      txHead_ = (txHead_ + static_cast<int>(n)) % kLineQueueSize;
      txCount_ -= static_cast<int>(n);
      lastTxProgressMs_ = MonotonicMs();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The line is full for now: what is left stays queued, and the next Pump or write goes on from
    // there.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS)) break;
    MarkDead();  // EPIPE, EIO, ECONNRESET...: the peer has gone
  }
}

void SystemCallerLine::ReadAvailable() {
  if (rxStart_ == rxEnd_) rxStart_ = rxEnd_ = 0;
  // The unread bytes are moved to the front only when the end is reached, which saves a copy on
  // most reads.
  if (rxEnd_ == kLineQueueSize && rxStart_ > 0) {
    std::memmove(rx_.data(), rx_.data() + rxStart_, static_cast<size_t>(rxEnd_ - rxStart_));
    rxEnd_ -= rxStart_;
    rxStart_ = 0;
  }
  if (rxEnd_ == kLineQueueSize) return;  // full: the rest waits in the kernel
  for (;;) {
    // The wire read never gives more data than its own size, so it fits.
    uint8_t wire[kLineQueueSize];
    uint8_t* into = telnet_ ? wire : rx_.data() + rxEnd_;
    // Asks for no more than the space left. A successful read ends the call, so a busy peer cannot
    // keep the door here; only an interrupted read is repeated.
    ssize_t n = read(inFd_, into, static_cast<size_t>(kLineQueueSize - rxEnd_));
    if (n > 0 && telnet_) {
      decoded_.clear();
      reply_.clear();
      telnet_->Decode(std::string_view(reinterpret_cast<const char*>(wire), static_cast<size_t>(n)), decoded_, reply_);
      std::memcpy(rx_.data() + rxEnd_, decoded_.data(), decoded_.size());
      rxEnd_ += static_cast<int>(decoded_.size());
      // The answers go out at once, as the client may wait for them before it sends more.
      if (!reply_.empty()) QueueWire(reply_);
    } else if (n > 0) {
      rxEnd_ += static_cast<int>(n);
    } else if (n == 0) {
      MarkDead();  // end of file: the peer hung up
    } else if (errno == EINTR) {
      continue;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
      MarkDead();  // EIO from a hung-up terminal, ECONNRESET...
    }
    return;
  }
}

void SystemCallerLine::CheckModemLines() {
  if (!hasModemLines_) return;
  int bits = 0;
  if (ioctl(inFd_, TIOCMGET, &bits) != 0) return;
  carrierDetect_ = (bits & TIOCM_CD) != 0;
  // Without carrier the modem may never take the rest.
  if (!carrierDetect_ && txCount_ > 0 && MonotonicMs() - lastTxProgressMs_ > kStalledQueueMs) txHead_ = txCount_ = 0;
}

// One look at the line, without waiting: queued output first, then input, then the modem lines.
// After RestoreTerminal or a resume it arms the line itself.
void SystemCallerLine::Pump() {
  if (!Active()) return;
  if (!armed_) Arm();
  if (dead_) return;
  MoveAnswers();
  // The output descriptor is listed even when nothing is queued, because poll reports errors and
  // hang-ups without being asked.
  pollfd fds[2] = {{inFd_, POLLIN, 0}, {outFd_, 0, 0}};
  int count = 1;
  short wantOut = txCount_ > 0 ? POLLOUT : 0;
  if (outFd_ == inFd_) {
    fds[0].events |= wantOut;
  } else {
    fds[1].events = wantOut;
    count = 2;
  }
  if (poll(fds, static_cast<nfds_t>(count), 0) < 0) return;
  for (int i = 0; i < count; ++i) {
    if (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) {
      MarkDead();
      return;
    }
  }
  // With a single descriptor entry 0 serves both ways; with two, the last one is the output.
  if (txCount_ > 0 && (fds[count - 1].revents & POLLOUT)) WriteQueued();
  if (fds[0].revents & POLLIN) ReadAvailable();
  CheckModemLines();
}

// Returns the room left after the byte, or -1 when it was not taken. On a dead line it reports an
// empty queue, so a caller waiting for room does not wait for ever.
int SystemCallerLine::PortSend(uint8_t byte) {
  int queued = PortWrite(&byte, 1);
  if (queued < 0) return -1;
  if (dead_) return kLineQueueSize;
  if (queued == 0) return -1;
  return kLineQueueSize - txCount_;
}

int SystemCallerLine::PortWrite(const uint8_t* bytes, int count) {
  lookFresh_ = false;
  if (!Active()) return -1;
  if (count <= 0) return 0;
  // Only a full queue needs a look at the line first; otherwise the write below does the work.
  if (txCount_ == kLineQueueSize) Pump();
  // Claims everything was taken, so that loops which send until done come to an end after a
  // hang-up.
  if (dead_) return count;
  int n = std::min(count, kLineQueueSize - txCount_);
  int wireCount = n;
  if (telnet_) {
    // Waiting answers go in before the new data, or a steady stream of output could keep them out.
    MoveAnswers();
    // A byte goes in only with the whole of its wire form.
    int room = kLineQueueSize - txCount_;
    n = 0;
    while (n < count && telnet_->EncodedSize(bytes[n]) <= room) room -= telnet_->EncodedSize(bytes[n++]);
    encoded_.clear();
    telnet_->Encode(std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n)), encoded_);
    bytes = reinterpret_cast<const uint8_t*>(encoded_.data());
    wireCount = static_cast<int>(encoded_.size());
  }
  // Also reached when the next byte's wire form is longer than the room left: with 1 byte free and
  // a form of 2, nothing is taken and the caller tries again.
  if (n == 0) return 0;
  if (txCount_ == 0) lastTxProgressMs_ = MonotonicMs();
  int tail = (txHead_ + txCount_) % kLineQueueSize;
  // Splits the copy where the ring wraps; without a wrap the second part has length 0.
  int first = std::min(wireCount, kLineQueueSize - tail);
  std::memcpy(&tx_[static_cast<size_t>(tail)], bytes, static_cast<size_t>(first));
  std::memcpy(&tx_[0], bytes + first, static_cast<size_t>(wireCount - first));
  txCount_ += wireCount;
  // Straight to the line: a write that cannot go out says so (EAGAIN), and
  // one to a peer that has gone fails, so no poll is needed before it.
  if (!armed_) Arm();
  WriteQueued();
  // Counts the caller's bytes, not the longer wire form, so the caller can step forward by it.
  return n;
}

// Fills in what a caller should poll while it sleeps and returns how many entries it used, so fds
// needs space for two. 0 means there is nothing to wait for.
int SystemCallerLine::WaitDescriptors(pollfd* fds) {
  lookFresh_ = false;
  if (!Active() || dead_) return 0;
  // Writability is asked for only with output queued; an idle line is nearly always writable and
  // would end the wait at once.
  short room = txCount_ > 0 ? POLLOUT : 0;
  fds[0] = pollfd{inFd_, POLLIN, 0};
  if (outFd_ == inFd_) {
    fds[0].events |= room;
    return 1;
  }
  if (room == 0) return 1;
  fds[1] = pollfd{outFd_, room, 0};
  return 2;
}

int SystemCallerLine::PortTxFree() {
  lookFresh_ = false;
  // An empty queue has nothing to drain: no look at the line is needed to
  // say it has room (what the caller sends is read by the next receive).
  if (txCount_ == 0 && answers_.empty() && Active()) {
    if (!armed_) Arm();
    return kLineQueueSize;
  }
  Pump();
  return kLineQueueSize - txCount_;
}

bool SystemCallerLine::PortCarrier() {
  lookFresh_ = false;
  if (!open_) return false;
  Pump();
  // Tells a PortReceive that follows directly that the input has just been read. The other port
  // calls clear the flag, so it never outlives one step.
  lookFresh_ = Active();
  return !dead_ && carrierDetect_;
}

// Looks for a hang-up and leaves any input where it is, in the kernel. A device with modem lines
// is judged by its carrier alone; the others by what poll reports.
bool SystemCallerLine::HungUpWithoutReading() {
  lookFresh_ = false;
  if (dead_) return true;
  if (kind_ == Kind::kDevice && hasModemLines_) {
    int bits = 0;
    if (ioctl(inFd_, TIOCMGET, &bits) == 0) return (bits & TIOCM_CD) == 0;
  }
  // Asking for no events still reports a hang-up or an error; a socket also
  // says when the peer has shut its side.
  pollfd fds[2] = {{inFd_, static_cast<short>(inIsSocket_ ? POLLRDHUP : 0), 0},
                   {outFd_, static_cast<short>(outIsSocket_ ? POLLRDHUP : 0), 0}};
  nfds_t count = outFd_ != inFd_ ? 2 : 1;
  // A failed poll counts as no hang-up, and so does one with nothing to report.
  if (inFd_ < 0 || poll(fds, count, 0) <= 0) return false;
  for (nfds_t i = 0; i < count; ++i) {
    if (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL | POLLRDHUP)) return true;
  }
  return false;
}

// Returns the next key, or 0 when there is none. lastWasCr_ lasts between calls, so an LF that
// arrives later than its CR is still dropped: CR LF CR NUL gives two Enters, and an LF on its own
// passes.
int SystemCallerLine::PortReceive() {
  if (!Active()) return 0;
  // Right after a carrier check the line was just looked at: its input was
  // read then, and a second poll would find nothing new.
  if (!std::exchange(lookFresh_, false)) Pump();
  while (rxStart_ < rxEnd_) {
    uint8_t b = rx_[static_cast<size_t>(rxStart_++)];
    // Telnet and modern terminals end a line with CR LF or CR NUL: one Enter.
    if (lastWasCr_ && (b == '\n' || b == 0)) {
      lastWasCr_ = false;
      continue;
    }
    lastWasCr_ = b == '\r';
    // Many terminals send DEL for the backspace key; the door gets 8.
    return b == 0x7F ? 8 : b;
  }
  return 0;
}

// Works on a suspended line too, since it asks for open_ and not Active. Raising the signal
// matters only to a device.
void SystemCallerLine::PortSetDtr(bool on) {
  lookFresh_ = false;
  if (!open_) return;
  if (kind_ == Kind::kDevice) {
    int bit = TIOCM_DTR;
    if (hasModemLines_) ioctl(inFd_, on ? TIOCMBIS : TIOCMBIC, &bit);
    return;
  }
  // A socket is hung up by shutting it down; a pipe or pty has no such line.
  if (!on && (inIsSocket_ || outIsSocket_)) {
    if (inIsSocket_) shutdown(inFd_, SHUT_RDWR);
    if (outIsSocket_ && outFd_ != inFd_) shutdown(outFd_, SHUT_RDWR);
    // The shutdown ends the connection both ways, so the line is marked dead here and not at the
    // next failed read.
    MarkDead();
  }
}

// Discards input until the line has been silent for quietMs. The buffered bytes go even when the
// line is not active.
void SystemCallerLine::FlushInput(int quietMs) {
  lookFresh_ = false;
  rxStart_ = rxEnd_ = 0;
  lastWasCr_ = false;
  if (!Active()) return;
  if (!armed_) Arm();
  if (dead_) return;
  if (isTerminal_) tcflush(inFd_, TCIFLUSH);
  quietMs = std::max(quietMs, 0);
  int64_t start = MonotonicMs();
  // A line that never falls silent is given up after five times the quiet time: 1000 ms of silence
  // is waited for, but 5000 ms at most.
  int64_t giveUp = start + 5 * static_cast<int64_t>(quietMs);
  int64_t quietUntil = start + quietMs;
  uint8_t scratch[512];
  for (;;) {
    int64_t now = MonotonicMs();
    int64_t until = std::min(quietUntil, giveUp);
    // With a quiet time of 0 this returns before the first poll, so only the buffer above and a
    // terminal's own input queue are emptied.
    if (now >= until) return;
    pollfd fd{inFd_, POLLIN, 0};
    int r = poll(&fd, 1, static_cast<int>(until - now));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
    if (fd.revents & (POLLERR | POLLHUP | POLLNVAL)) {
      MarkDead();
      return;
    }
    ssize_t n = read(inFd_, scratch, sizeof scratch);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
      MarkDead();
      return;
    }
    // Each arrival starts the quiet time afresh, up to the limit of giveUp.
    if (n > 0) quietUntil = MonotonicMs() + quietMs;
    if (n > 0 && telnet_) {
      // The caller's bytes are dropped; the client's negotiation is not.
      decoded_.clear();
      reply_.clear();
      telnet_->Decode(std::string_view(reinterpret_cast<const char*>(scratch), static_cast<size_t>(n)), decoded_, reply_);
      if (!reply_.empty()) QueueWire(reply_);
    }
  }
}

// ---------------------------------------------------------------------------

void FakeCallerLine::QueueInput(std::string_view bytes, int afterPolls) {
  // Each chunk becomes readable only after PortReceive has answered 0 afterPolls times: "A" with 2
  // gives 0, 0, then 'A'. The count starts when the chunk reaches the front.
  if (!bytes.empty()) input_.push_back(Chunk{std::string(bytes), std::max(afterPolls, 0)});
}

std::string FakeCallerLine::TakeOutput() {
  std::string out;
  out.swap(output_);
  return out;
}

// Simulates a slow line. With 5 bytes and 2 polls, PortTxFree answers 5 twice and the full size
// from then on. With 0 polls the hold stays until it is set anew.
void FakeCallerLine::HoldTxFree(int freeBytes, int polls) {
  heldFree_ = freeBytes;
  heldPolls_ = polls;
}

int FakeCallerLine::PortOpen(std::string_view settings) {
  ++stats.opens;
  stats.lastSettings = std::string(settings);
  // A refused opening is still counted, but leaves the open state alone.
  if (openResult_ != kPortOk) return openResult_;
  bool resuming = suspended_;
  open_ = true;
  suspended_ = false;
  // As on the real line, only a return after PortClose flushes; the flush shows up in the counts.
  if (resuming) FlushInput(1000);
  return kPortOk;
}

int FakeCallerLine::PortSend(uint8_t byte) {
  if (!IsOpen()) {
    ++stats.sendsWhileClosed;
    return -1;
  }
  // Sending does not use up the held room, so a hold of 5 takes any number of single bytes; only 0
  // refuses them.
  int free = heldFree_ >= 0 ? heldFree_ : kLineQueueSize;
  if (free == 0) return -1;
  output_.push_back(static_cast<char>(byte));
  return free;
}

int FakeCallerLine::PortWrite(const uint8_t* bytes, int count) {
  if (!IsOpen()) {
    ++stats.sendsWhileClosed;
    return -1;
  }
  int free = heldFree_ >= 0 ? heldFree_ : kLineQueueSize;
  // The clamp turns a negative count into 0 and cuts a long one to the held room, so a partial
  // write can be played out.
  int n = std::clamp(count, 0, free);
  if (n > 0) ++stats.writes;
  output_.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
  return n;
}

int FakeCallerLine::PortTxFree() {
  if (heldFree_ < 0) return kLineQueueSize;
  int free = heldFree_;
  if (heldPolls_ > 0 && --heldPolls_ == 0) heldFree_ = -1;
  return free;
}

int FakeCallerLine::PortReceive() {
  while (!input_.empty()) {
    Chunk& head = input_.front();
    if (head.afterPolls > 0) {
      --head.afterPolls;
      return 0;
    }
    if (head.bytes.empty()) {
      input_.pop_front();
      continue;
    }
    uint8_t b = static_cast<uint8_t>(head.bytes.front());
    head.bytes.erase(0, 1);
    if (head.bytes.empty()) input_.pop_front();
    return b;
  }
  return 0;
}

void FakeCallerLine::PortSetDtr(bool on) {
  if (on) {
    ++stats.dtrRaises;
  } else {
    ++stats.dtrDrops;
  }
  dtr_ = on;
}

void FakeCallerLine::PortClose() {
  ++stats.closes;
  // A line that was never opened is counted as closed but not suspended, so its first opening does
  // not flush.
  if (open_) suspended_ = true;
}

// Drops the chunks that are ready and stops at the first one still counting down, which stands for
// input that arrives after the flush.
void FakeCallerLine::FlushInput(int) {
  ++stats.flushes;
  while (!input_.empty() && input_.front().afterPolls == 0) input_.pop_front();
}

}  // namespace tw
