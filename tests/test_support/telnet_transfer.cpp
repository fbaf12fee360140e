/*
 * Relays a real transfer program to the door through the test's telnet client. RunOverTelnet
 * starts the program on one end of a socket pair and loops on the other: decoded door data is
 * queued for the program, and the program's output goes out through the peer's Type. The loop ends
 * when the program exits, the time runs out or the line closes. AwkwardBytes makes the file
 * contents for such transfers.
 */
#include "test_support/telnet_transfer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "test_support/pty_session.h"

namespace tw {

namespace {

constexpr unsigned char kIac = 255, kWill = 251, kDo = 253, kSb = 250, kSe = 240;
constexpr unsigned char kNop = 241, kAyt = 246, kNaws = 31;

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

// The descriptor must be non-blocking, as RunOverTelnet makes it, or the read after the last
// waiting byte would hang the relay.
void DropConsole(int fd) {
  char scratch[4096];
  while (fd >= 0 && read(fd, scratch, sizeof scratch) > 0) {
  }
}

}  // namespace

int RunOverTelnet(TelnetPeer& peer, const std::vector<std::string>& argv, const std::string& workDir,
                  const TelnetTransferOptions& options) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return -1;
  pid_t child = StartOnDescriptor(argv, workDir, sv[1]);
  close(sv[1]);
  fcntl(sv[0], F_SETFL, fcntl(sv[0], F_GETFL) | O_NONBLOCK);
  if (options.consoleFd >= 0) fcntl(options.consoleFd, F_SETFL, fcntl(options.consoleFd, F_GETFL) | O_NONBLOCK);
  const int64_t deadline = NowMs() + options.timeoutMs;
  // Data the peer decoded before the start is left out, both from the relay and from the
  // hangUpAfter count.
  size_t taken = peer.Data().size();
  const size_t start = taken;
  int status = -1;
  std::string toPeer;
  for (;;) {
    int st = 0;
    if (waitpid(child, &st, WNOHANG) == child) {
      status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      break;
    }
    if (NowMs() > deadline || peer.HungUp()) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
      break;
    }
    DropConsole(options.consoleFd);
    // With bytes still queued for the program the poll does not wait, so a backlog moves on at
    // once.
    peer.Read(toPeer.empty() ? 5 : 0);
    toPeer.append(peer.Data(), taken);
    taken = peer.Data().size();
    if (options.hangUpAfter >= 0 && static_cast<long>(taken - start) >= options.hangUpAfter) {
      shutdown(options.socketFd, SHUT_RDWR);
      // This read marks the peer as hung up, so the next round kills the program unless it has
      // already exited by itself.
      peer.Read(0);  // sees the end
    }
    char buffer[8192];
    ssize_t n = read(sv[0], buffer, sizeof buffer);
    if (n > 0) {
      peer.Type(std::string_view(buffer, static_cast<size_t>(n)));
      if (options.chatter) peer.SendWire(Chatter());
    }
    // The socket may take part of the queue, so just the accepted bytes are erased and the rest
    // waits for the next round.
    if (!toPeer.empty() && (n = send(sv[0], toPeer.data(), toPeer.size(), MSG_NOSIGNAL)) > 0)
      toPeer.erase(0, static_cast<size_t>(n));
  }
  // The program's last words (a protocol's closing bytes) still go to the door.
  char last[8192];
  for (ssize_t n; (n = read(sv[0], last, sizeof last)) > 0;) peer.Type(std::string_view(last, static_cast<size_t>(n)));
  close(sv[0]);
  return status;
}

std::string AwkwardBytes(size_t size, unsigned seed) {
  std::string s = "\xFF" "x" "\xFF\xFF";
  for (int verb = kSe; verb < kIac; ++verb) {
    s += Bytes({kIac, static_cast<unsigned char>(verb)});
    if (verb >= kWill) s.push_back('\x01');
  }
  s += Bytes({kIac, kSb, kNaws, 0, 80, 0, 24, kIac, kSe});
  s += std::string("\r\0", 2) + "\r\n" + "\rA" + "\x18\x18\x18\x18\x18" + "\x11\x13\x11\x13" + "\x8d\x91\x93\x98";
  // Adding 1 keeps seed 0 from giving state 0, which xorshift could never leave.
  unsigned x = seed * 2654435761u + 1;
  while (s.size() < size) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    switch (x % 16) {
      case 0: s.push_back('\xFF'); break;
      case 1: s.push_back('\r'); break;
      case 2: s.push_back('\x18'); break;
      default: s.push_back(static_cast<char>(x >> 8)); break;
    }
  }
  // Trims the fixed opening when size is shorter than it.
  s.resize(size);
  // A CR as the last byte of every block either side may cut.
  for (size_t end = 1024; end <= size; end += 1024) s[end - 1] = '\r';
  // The check matters for size 0, where back() is undefined.
  if (!s.empty()) s.back() = '\r';
  return s;
}

}  // namespace tw
