/*
 * Plays the caller's telnet client on a connected socket. Incoming bytes pass through Decode,
 * which strips and answers the telnet commands and appends the plain data to one buffer; outgoing
 * data passes through Encode, which escapes it. Both depend on the options agreed so far, kept per
 * direction in ours_ and his_. RunPeer puts a transfer program behind this client, and
 * AwkwardBytes makes file contents that are hard to carry over such a line.
 */
#include "test_support/telnet_caller.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace tw {

namespace {

// The telnet command bytes. Decode and AwkwardBytes rely on their order: the four verbs that take
// an option byte are the values from kWill up to kDont, just below kIac.
constexpr unsigned char kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kSe = 240;
constexpr unsigned char kNop = 241, kAyt = 246;
constexpr unsigned char kBinary = 0, kEcho = 1, kSga = 3, kNaws = 31;

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string Bytes(std::initializer_list<unsigned char> list) { return std::string(list.begin(), list.end()); }

// What a busy client puts between its data: no-ops, a question, its window
// size (255 columns: an IAC inside) and offers nobody knows.
const std::string& Chatter() {
  static const std::string chatter = Bytes({kIac, kNop, kIac, kAyt, kIac, kSb, kNaws, 0, 255, 255, 0, 24, kIac, kSe,
                                            kIac, kDo, 153, kIac, kWill, 152});
  return chatter;
}

}  // namespace

// The object closes fd itself. It does not close consoleFd or change its mode, so that one has to
// be non-blocking already, or DropConsole would hang once it is empty.
TelnetCaller::TelnetCaller(int fd, bool acceptBinary, int consoleFd)
    : fd_(fd), consoleFd_(consoleFd), acceptBinary_(acceptBinary) {
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

TelnetCaller::~TelnetCaller() { HangUp(); }

// May be called again, as the destructor does after an earlier hang-up; -1 also makes sending and
// reading stop.
void TelnetCaller::HangUp() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

// Throws the console's output away, so that its writer is not stopped by a full buffer while the
// test looks at the line.
void TelnetCaller::DropConsole() {
  if (consoleFd_ < 0) return;
  char scratch[4096];
  while (read(consoleFd_, scratch, sizeof scratch) > 0) {
  }
}

// Takes bytes already encoded and sends them in as many pieces as the socket accepts. A real
// error, or ten seconds without finishing, drops the rest silently.
void TelnetCaller::WriteWire(std::string_view wire) {
  int64_t deadline = NowMs() + 10000;
  while (!wire.empty() && fd_ >= 0 && NowMs() < deadline) {
    ssize_t n = send(fd_, wire.data(), wire.size(), MSG_NOSIGNAL);
    if (n > 0) {
      wire.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return;
    } else {
      pollfd p{fd_, POLLOUT, 0};
      poll(&p, 1, 10);
      DropConsole();
    }
  }
}

// Doubles each 255, which would otherwise start a command, and adds a NUL to a CR until we send
// binary. The bytes FF 0D become FF FF 0D 00, or FF FF 0D in binary mode.
std::string TelnetCaller::Encode(std::string_view data) const {
  std::string wire;
  for (char c : data) {
    wire.push_back(c);
    if (static_cast<unsigned char>(c) == kIac) wire.push_back(c);
    if (c == '\r' && !ours_[kBinary]) wire.push_back('\0');
  }
  return wire;
}

void TelnetCaller::Send(std::string_view keys) { WriteWire(Encode(keys)); }

// Records the command for the test and answers it. A request for the state already in force gets
// no answer, which keeps the two sides from confirming each other for ever; an offer we refuse is
// refused again each time.
void TelnetCaller::Command(unsigned char verb, unsigned char option) {
  commands_ += Bytes({kIac, verb, option});
  const bool binaryOk = option == kBinary && acceptBinary_;
  std::string answer;
  if (verb == kWill && !his_[option]) {
    // The door may echo, suppress go-ahead and send binary.
    his_[option] = binaryOk || option == kSga || option == kEcho;
    answer = Bytes({kIac, his_[option] ? kDo : kDont, option});
  } else if (verb == kWont && his_[option]) {
    his_[option] = false;
    answer = Bytes({kIac, kDont, option});
  } else if (verb == kDo && !ours_[option]) {
    // We agree to less than we accept from the door: echo is allowed on its side but not on ours.
    ours_[option] = binaryOk || option == kSga;
    answer = Bytes({kIac, ours_[option] ? kWill : kWont, option});
  } else if (verb == kDont && ours_[option]) {
    ours_[option] = false;
    answer = Bytes({kIac, kWont, option});
  }
  // With no change of state the answer is empty and nothing is sent.
  WriteWire(answer);
}

// Works byte by byte, and state_, verb_ and afterCr_ outlive the call, so a command cut in two by
// the network is still recognised. For FF FB 00 the first byte leads to kIac, the second is kept
// as the verb, and the third calls Command with WILL and binary.
void TelnetCaller::Decode(std::string_view wire, std::string& data) {
  for (char ch : wire) {
    const auto b = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::kData:
        if (b == kIac) {
          state_ = State::kIac;
        } else if (afterCr_ && b == 0 && !his_[kBinary]) {
          afterCr_ = false;  // CR NUL is a CR where the door does not send binary
        } else {
          afterCr_ = b == '\r';
          data.push_back(ch);
        }
        break;
      case State::kIac:
        state_ = State::kData;
        // A doubled 255 is one data byte of that value. It also clears afterCr_, so a NUL after it
        // counts as data.
        if (b == kIac) {
          afterCr_ = false;
          data.push_back(ch);
        } else if (b >= kWill) {
          verb_ = b;
          state_ = State::kOption;
        } else if (b == kSb) {
          commands_ += Bytes({kIac, kSb});
          state_ = State::kSub;
        } else {
          commands_ += Bytes({kIac, b});
        }
        break;
      case State::kOption:
        state_ = State::kData;
        Command(verb_, b);
        break;
      case State::kSub:
        if (b == kIac) state_ = State::kSubIac;
        break;
      case State::kSubIac:
        // Only IAC SE ends the block. A doubled 255 inside it goes back to kSub, so its second
        // byte is not taken for the start of an end mark. The contents are dropped.
        state_ = b == kSe ? State::kData : State::kSub;
        break;
    }
  }
}

// False means that the connection is gone; a timeout or an interrupted read returns true. New data
// goes to data_ and, when forPeer is given, to that string as well.
bool TelnetCaller::ReadSome(int timeoutMs, std::string* forPeer) {
  if (fd_ < 0) return false;
  pollfd p[2] = {{fd_, POLLIN, 0}, {consoleFd_, POLLIN, 0}};
  poll(p, consoleFd_ >= 0 ? 2 : 1, timeoutMs);
  DropConsole();
  char buffer[8192];
  ssize_t n = read(fd_, buffer, sizeof buffer);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return false;
  if (n > 0) {
    size_t before = data_.size();
    Decode(std::string_view(buffer, static_cast<size_t>(n)), data_);
    // This append copies from position before to the end, which is just what this read has added.
    if (forPeer != nullptr) forPeer->append(data_, before);
  }
  return true;
}

bool TelnetCaller::WaitFor(std::string_view text, int timeoutMs) {
  int64_t deadline = NowMs() + timeoutMs;
  while (data_.find(text, mark_) == std::string::npos) {
    int64_t left = deadline - NowMs();
    if (left <= 0 || !ReadSome(static_cast<int>(std::min<int64_t>(left, 50)))) return false;
  }
  return true;
}

bool TelnetCaller::Type(std::string_view keys, std::string_view expect, int timeoutMs) {
  // Marking before the keys go out keeps older output from satisfying the wait.
  Mark();
  Send(keys);
  return WaitFor(expect, timeoutMs);
}

// Relays between the door and a program until the program ends. hangUpAfter counts bytes as they
// arrive on the wire, telnet commands and doubled bytes included, and a negative value turns it
// off. After a hang-up the peer is killed, and the result is -1 unless it had already ended.
int TelnetCaller::RunPeer(const std::vector<std::string>& argv, const std::string& workDir, int timeoutMs,
                          long hangUpAfter) {
  int sv[2];
  // Both ends are closed on exec, but dup2 clears that flag on its copies, so the peer keeps just
  // its standard input and output.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return -1;
  pid_t peer = fork();
  if (peer == 0) {
    dup2(sv[1], 0);
    dup2(sv[1], 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    if (chdir(workDir.c_str()) != 0) _exit(126);
    std::vector<std::string> copy = argv;
    std::vector<char*> args;
    for (auto& a : copy) args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(sv[1]);
  fcntl(sv[0], F_SETFL, fcntl(sv[0], F_GETFL) | O_NONBLOCK);
  const int64_t deadline = NowMs() + timeoutMs;
  long fromDoor = 0;
  int status = -1;
  std::string toDoor, toPeer;
  for (;;) {
    int st = 0;
    if (waitpid(peer, &st, WNOHANG) == peer) {
      status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      break;
    }
    if (NowMs() > deadline || fd_ < 0) {
      kill(peer, SIGKILL);
      waitpid(peer, nullptr, 0);
      break;
    }
    // Room to write is asked for only while something is waiting to go. A socket is nearly always
    // writable, so asking every time would make poll return at once and the loop spin.
    pollfd p[2] = {{fd_, static_cast<short>(POLLIN | (toDoor.empty() ? 0 : POLLOUT)), 0},
                   {sv[0], static_cast<short>(POLLIN | (toPeer.empty() ? 0 : POLLOUT)), 0}};
    poll(p, 2, 10);
    DropConsole();
    char buffer[8192];
    ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      size_t before = data_.size();
      Decode(std::string_view(buffer, static_cast<size_t>(n)), data_);
      toPeer.append(data_, before);
      fromDoor += n;
      if (hangUpAfter >= 0 && fromDoor >= hangUpAfter) HangUp();
    } else if (n == 0) {
      HangUp();
    }
    // The chatter follows a complete encoded piece, so it cannot split a doubled 255 or separate a
    // CR from its NUL. The door has to remove it for the file to arrive intact.
    if ((n = read(sv[0], buffer, sizeof buffer)) > 0) toDoor += Encode(std::string_view(buffer, n)) + Chatter();
    if (!toDoor.empty() && fd_ >= 0 && (n = send(fd_, toDoor.data(), toDoor.size(), MSG_NOSIGNAL)) > 0)
      toDoor.erase(0, static_cast<size_t>(n));
    if (!toPeer.empty() && (n = send(sv[0], toPeer.data(), toPeer.size(), MSG_NOSIGNAL)) > 0)
      toPeer.erase(0, static_cast<size_t>(n));
  }
  // The peer's last words (a protocol's closing bytes) still go to the door.
  char last[8192];
  // Sent without chatter; if the line is already gone, WriteWire returns at once.
  for (ssize_t n; (n = read(sv[0], last, sizeof last)) > 0;) toDoor += Encode(std::string_view(last, n));
  WriteWire(toDoor);
  close(sv[0]);
  return status;
}

// Starts with fixed sequences that look like telnet commands, then fills up with pseudo-random
// bytes. The same size and seed give the same contents, so a failure can be repeated.
std::string AwkwardBytes(size_t size, unsigned seed) {
  std::string s = "\xFF" "x" "\xFF\xFF";
  // Runs through 240 to 254; the verbs from 251 on get an option byte as well, so they look
  // complete.
  for (int verb = kSe; verb < kIac; ++verb) {
    s += Bytes({kIac, static_cast<unsigned char>(verb)});
    if (verb >= kWill) s.push_back('\x01');
  }
  s += Bytes({kIac, kSb, kNaws, 0, 80, 0, 24, kIac, kSe});
  // The explicit length keeps the NUL after the CR, which would end a plain literal. The last four
  // bytes are CR, XON, XOFF and CAN with the high bit set.
  s += std::string("\r\0", 2) + "\r\n" + "\rA" + "\x18\x18\x18\x18\x18" + "\x11\x13\x11\x13" + "\x8d\x91\x93\x98";
  unsigned x = seed * 2654435761u + 1;
  while (s.size() < size) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // Three values in sixteen become a 255, a CR or a CAN, far more often than chance would give;
    // the others take the bits above the lowest eight.
    switch (x % 16) {
      case 0: s.push_back('\xFF'); break;
      case 1: s.push_back('\r'); break;
      case 2: s.push_back('\x18'); break;
      default: s.push_back(static_cast<char>(x >> 8)); break;
    }
  }
  // A size smaller than the fixed start cuts it short, so the result has exactly the length asked
  // for.
  s.resize(size);
  // A CR as the last byte of every block either side may cut.
  for (size_t end = 1024; end <= size; end += 1024) s[end - 1] = '\r';
  if (!s.empty()) s.back() = '\r';
  return s;
}

}  // namespace tw
