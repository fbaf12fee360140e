/*
 * Starts a program in a child process on an 80 by 25 pseudo-terminal and talks to it through the
 * master side. What is read from that side is appended to one growing output buffer, which WaitFor
 * searches from the current mark onwards. The master is non-blocking, so every wait is a loop of
 * short polls against a deadline. Sending and waiting for the exit also read, because a program
 * blocked on a full terminal could neither take input nor end.
 */
#include "test_support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace tw {

namespace {

// The steady clock keeps deadlines right when the system time is changed during a test.
int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string ProgramPath(std::string_view name) { return std::string(TW_BIN_DIR) + "/" + std::string(name); }

// The parent returns at once with fork's result, the child's pid or -1; the rest runs in the child
// alone. A failure there shows up as an exit status: 126 when workDir cannot be entered, 127 when
// the program cannot be started.
pid_t StartOnDescriptor(const std::vector<std::string>& argv, const std::string& workDir, int fd) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  dup2(fd, 0);
  dup2(fd, 1);
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 2);
  if (chdir(workDir.c_str()) != 0) _exit(126);
  // execvp takes pointers to writable characters, so the arguments are copied, and the copy has to
  // live until the call. The list ends with a null pointer.
  std::vector<std::string> copy = argv;
  std::vector<char*> args;
  for (auto& a : copy) args.push_back(a.data());
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

PtySession::PtySession(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                       const std::string& workDir) {
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  std::vector<std::string> argCopy = argv;
  // execve below does not search PATH, so a bare name has to become a full path first.
  if (!argCopy.empty() && argCopy[0].find('/') == std::string::npos) argCopy[0] = ProgramPath(argCopy[0]);
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    if (chdir(workDir.c_str()) != 0) _exit(126);
    std::map<std::string, std::string> all = {
        {"PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"},
        {"HOME", std::getenv("HOME") ? std::getenv("HOME") : "/tmp"},
        {"TERM", "dumb"},
    };
    // The caller's values come last and so replace a default of the same name, such as TERM.
    for (const auto& [k, v] : env) all[k] = v;
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : all) envStrings.push_back(k + "=" + v);
    std::vector<char*> envp, args;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    for (auto& s : argCopy) args.push_back(s.data());
    args.push_back(nullptr);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  // With O_NONBLOCK a read without data fails with EAGAIN instead of hanging the test, and a write
  // to a full terminal returns so that Send can read in between.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

// A program still running is killed and reaped, so no test leaves a process behind. After Wait has
// reaped it, exited_ prevents a signal to a pid that the system may have given to another process.
PtySession::~PtySession() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

// Writes may be partial, so done counts what has gone out. After five seconds the rest is dropped
// without an error; a test notices by the answer that does not come.
void PtySession::Send(std::string_view bytes) {
  size_t done = 0;
  int64_t deadline = NowMs() + 5000;
  while (done < bytes.size() && master_ >= 0 && NowMs() < deadline) {
    ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else {
      ReadSome(10);  // keep the program's output flowing so it can read
    }
  }
}

// False means that the line is closed; a timeout or an empty read still returns true, so callers
// must watch their own deadline.
bool PtySession::ReadSome(int timeoutMs) {
  if (master_ < 0) return false;
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return true;
  char buf[4096];
  ssize_t n = read(master_, buf, sizeof buf);
  if (n > 0) {
    output_.append(buf, static_cast<size_t>(n));
    return true;
  }
  if (n < 0 && errno == EAGAIN) return true;
  return false;  // EIO: the program has closed its side
}

bool PtySession::WaitFor(std::string_view text, int timeoutMs) {
  int64_t deadline = NowMs() + timeoutMs;
  while (output_.find(text, mark_) == std::string::npos) {
    int64_t left = deadline - NowMs();
    if (left <= 0) return false;
    // Slices of at most 50 ms keep the deadline checked: with 30 ms left it waits 30, with 400
    // left it waits 50.
    if (!ReadSome(static_cast<int>(left < 50 ? left : 50))) {
      return output_.find(text, mark_) != std::string::npos;
    }
  }
  return true;
}

void PtySession::Drain(int ms) {
  int64_t deadline = NowMs() + ms;
  while (NowMs() < deadline && ReadSome(10)) {
  }
}

// The peer gets one end of a socket pair as its standard input and output, and this loop copies
// between the other end and the terminal. toPeer and toLine hold what one side has sent and the
// other has not yet taken, so a partial write loses nothing. A peer killed by a signal gives -1,
// as a timeout does.
int PtySession::RunPeer(const std::vector<std::string>& argv, const std::string& workDir, int timeoutMs) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return -1;
  // Without this the peer would inherit our end as well and would not see end of file when we
  // close it.
  fcntl(sv[0], F_SETFD, FD_CLOEXEC);
  pid_t peer = StartOnDescriptor(argv, workDir, sv[1]);
  close(sv[1]);
  fcntl(sv[0], F_SETFL, fcntl(sv[0], F_GETFL) | O_NONBLOCK);
  int64_t deadline = NowMs() + timeoutMs;
  int status = -1;
  std::string toPeer, toLine;
  for (;;) {
    int st = 0;
    if (waitpid(peer, &st, WNOHANG) == peer) {
      status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      break;
    }
    if (NowMs() > deadline) {
      kill(peer, SIGKILL);
      waitpid(peer, nullptr, 0);
      break;
    }
    pollfd p[2] = {{master_, POLLIN, 0}, {sv[0], POLLIN, 0}};
    poll(p, 2, 10);
    char buf[4096];
    ssize_t n;
    if (master_ >= 0 && (n = read(master_, buf, sizeof buf)) > 0) {
      output_.append(buf, static_cast<size_t>(n));
      toPeer.append(buf, static_cast<size_t>(n));
    }
    if ((n = read(sv[0], buf, sizeof buf)) > 0) toLine.append(buf, static_cast<size_t>(n));
    // MSG_NOSIGNAL turns a write to a peer that has just ended into an error; SIGPIPE would end
    // the whole test program.
    if (!toPeer.empty() && (n = send(sv[0], toPeer.data(), toPeer.size(), MSG_NOSIGNAL)) > 0) {
      toPeer.erase(0, static_cast<size_t>(n));
    }
    if (!toLine.empty() && master_ >= 0 && (n = write(master_, toLine.data(), toLine.size())) > 0) {
      toLine.erase(0, static_cast<size_t>(n));
    }
  }
  // What the peer said last, still in the socket when it ended, goes out too:
  // a protocol's closing bytes.
  char last[4096];
  for (ssize_t n; (n = read(sv[0], last, sizeof last)) > 0;) toLine.append(last, static_cast<size_t>(n));
  if (!toLine.empty() && master_ >= 0) Send(toLine);
  close(sv[0]);
  return status;
}

void PtySession::Resize(int rows, int columns) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &ws);
}

void PtySession::HangUp() {
  if (master_ >= 0) close(master_);
  // The value -1 makes the other methods skip the line, and the destructor does not close the
  // descriptor twice.
  master_ = -1;
}

int PtySession::Wait(int timeoutMs) {
  int64_t deadline = NowMs() + timeoutMs;
  while (!exited_) {
    int st = 0;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      exited_ = true;
      // A program ended by SIGKILL, signal 9, gives 137, as a shell would report it.
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      break;
    }
    if (NowMs() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      exited_ = true;
      status_ = -1;
      break;
    }
    // On a closed line ReadSome returns at once, so the sleep keeps this loop from spinning until
    // the program ends.
    if (!ReadSome(20)) usleep(20000);
  }
  // The program's last output can still be in the terminal after its exit has been seen.
  Drain(50);
  return status_;
}

}  // namespace tw
