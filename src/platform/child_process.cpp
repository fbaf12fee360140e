#include "platform/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/signals.h"
#include "platform/sysop_terminal.h"

namespace tw {

namespace {

constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

void CloseQuietly(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The descriptors a child gets are in blocking mode for it: O_NONBLOCK
// belongs to the open file description, which the door shares with the
// child, so the door's own flags are put back when the child has ended.
class BlockingForChild {
 public:
  explicit BlockingForChild(const std::array<int, 3>& fds) {
    // Every flag is read before any is changed, since two of the
    // descriptors may share one description.
    for (size_t i = 0; i < fds.size(); ++i) saved_[i] = {fds[i], fds[i] >= 0 ? fcntl(fds[i], F_GETFL) : -1};
    for (const Saved& s : saved_)
      if (s.flags >= 0 && (s.flags & O_NONBLOCK)) fcntl(s.fd, F_SETFL, s.flags & ~O_NONBLOCK);
  }
  ~BlockingForChild() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
      if (it->flags >= 0) fcntl(it->fd, F_SETFL, it->flags);
  }
  BlockingForChild(const BlockingForChild&) = delete;
  BlockingForChild& operator=(const BlockingForChild&) = delete;

 private:
  struct Saved {
    int fd = -1;
    int flags = -1;
  };
  std::array<Saved, 3> saved_{};
};

[[noreturn]] void ReportAndExit(int reportFd, int error) {
  ssize_t ignored = write(reportFd, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

void CloseAllFrom3Except(int keep) {
  bool below = keep == 3 || close_range(3, static_cast<unsigned>(keep - 1), 0) == 0;
  bool above = close_range(static_cast<unsigned>(keep + 1), ~0u, 0) == 0;
  if (below && above) return;
  long max = std::min(sysconf(_SC_OPEN_MAX), 65536L);  // kernels without close_range
  for (int fd = 3; fd < max; ++fd)
    if (fd != keep) close(fd);
}

// In the forked child: only async-signal-safe calls from here to exec.
[[noreturn]] void ExecChild(const char* program, char* const* argv, const char* workDir, int workDirFd,
                            int foregroundFd, int64_t fileSizeLimit, const std::array<int, 3>& sources, int reportFd) {
  // A group of its own, made the terminal's foreground group before exec
  // (SIGTTOU is ignored here, inherited from the door's run).
  setpgid(0, 0);
  if (foregroundFd >= 0) tcsetpgrp(foregroundFd, getpid());
  RestoreChildSignals();
  if (fileSizeLimit > 0) {
    rlimit size{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
    rlimit none{0, 0};
    if (setrlimit(RLIMIT_FSIZE, &size) != 0 || setrlimit(RLIMIT_CORE, &none) != 0) ReportAndExit(reportFd, errno);
  }
  int report = fcntl(reportFd, F_DUPFD_CLOEXEC, 3);  // clear of 0, 1 and 2
  if (report < 0) _exit(127);
  // Move the sources clear of 0..2 first, so that one dup2 cannot overwrite
  // a source that another still needs.
  std::array<int, 3> moved{};
  for (size_t i = 0; i < 3; ++i) {
    moved[i] = fcntl(sources[i], F_DUPFD_CLOEXEC, 3);
    if (moved[i] < 0) ReportAndExit(report, errno);
  }
  for (int i = 0; i < 3; ++i)
    if (dup2(moved[static_cast<size_t>(i)], i) < 0) ReportAndExit(report, errno);
  // The directory by its descriptor, before the descriptors are closed.
  if (workDirFd >= 0) {
    if (fchdir(workDirFd) != 0) ReportAndExit(report, errno);
  } else if (workDir != nullptr && workDir[0] != '\0' && chdir(workDir) != 0) {
    ReportAndExit(report, errno);
  }
  CloseAllFrom3Except(report);
  execv(program, argv);
  ReportAndExit(report, errno);
}

// Starts the child; the pid, or -1 when it could not be started (the exec
// error comes back through a close-on-exec pipe that stays empty on success).
pid_t Spawn(const std::string& program, const std::vector<std::string>& words, const std::string& workDir,
            int workDirFd, int foregroundFd, int64_t fileSizeLimit, const std::array<int, 3>& sources) {
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    ExecChild(program.c_str(), argv.data(), workDir.c_str(), workDirFd, foregroundFd, fileSizeLimit, sources,
              report[1]);
  }
  close(report[1]);
  if (pid > 0) setpgid(pid, pid);  // also here, so that the group exists whichever runs first
  if (pid < 0) {
    close(report[0]);
    return -1;
  }
  int error = 0;
  ssize_t n;
  do {
    n = read(report[0], &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  if (n > 0) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return -1;
  }
  return pid;
}

int StatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return kChildNotStarted;
}

bool ReapIfEnded(pid_t pid, int& status) {
  int ws = 0;
  pid_t r = waitpid(pid, &ws, WNOHANG);
  if (r == pid) {
    status = StatusOf(ws);
    return true;
  }
  if (r < 0 && errno != EINTR) {
    status = kChildNotStarted;
    return true;
  }
  return false;
}

// The terminal a child is given as standard input, when it is the door's
// controlling terminal and the door holds its foreground: the child's group
// takes the foreground for the run. -1 otherwise.
int ForegroundTerminal(int fd) { return IsControllingTerminal(fd) && tcgetpgrp(fd) == getpgrp() ? fd : -1; }

// For the length of one run: SIGTTOU ignored, so that the door may take the
// terminal back (and draw on it) while the child's group has it, and the
// terminal given back to the door's group at the end.
class TerminalHandOver {
 public:
  explicit TerminalHandOver(int terminalFd) : fd_(terminalFd) { SetSignalHandler(SIGTTOU, SIG_IGN, 0, &saved_); }
  ~TerminalHandOver() {
    if (fd_ >= 0 && tcgetpgrp(fd_) != getpgrp()) tcsetpgrp(fd_, getpgrp());
    sigaction(SIGTTOU, &saved_, nullptr);
  }
  TerminalHandOver(const TerminalHandOver&) = delete;
  TerminalHandOver& operator=(const TerminalHandOver&) = delete;

 private:
  int fd_;
  struct sigaction saved_ {};
};

// Reads what the pipe holds now; false at its end.
bool ReadOutput(int fd, const ChildHooks& hooks) {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      if (hooks.onOutput) hooks.onOutput(std::string_view(buffer, static_cast<size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

// Waits for the child while passing on its output and calling the poll hook.
int WaitWithHooks(pid_t pid, int outFd, const ChildHooks& hooks) {
  if (outFd >= 0) fcntl(outFd, F_SETFL, O_NONBLOCK);
  // A pidfd turns readable when the child ends; without one, waitpid is
  // tried at every poll.
  int ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  int status = kChildNotStarted;
  int64_t nextPoll = MonotonicMs() + kChildPollMs;
  int64_t killAt = -1;  // when the child asked to end gets SIGKILL
  for (;;) {
    std::array<pollfd, 2 + kChildWatchMax> fds{};
    nfds_t count = 0;
    if (outFd >= 0) fds[count++] = {outFd, POLLIN, 0};
    if (ended >= 0) fds[count++] = {ended, POLLIN, 0};
    if (hooks.watch) count += static_cast<nfds_t>(std::clamp(hooks.watch(&fds[count]), 0, kChildWatchMax));
    poll(fds.data(), count, static_cast<int>(std::max<int64_t>(0, nextPoll - MonotonicMs())));
    if (hooks.onWake) hooks.onWake();
    if (outFd >= 0 && !ReadOutput(outFd, hooks)) outFd = -1;  // its end; closed by the caller
    if (ReapIfEnded(pid, status)) {
      // A program it left behind may hold the pipe open: take what is
      // there now and stop listening. One told to end goes with its group.
      if (killAt >= 0) kill(-pid, SIGKILL);
      if (outFd >= 0) ReadOutput(outFd, hooks);
      break;
    }
    if (MonotonicMs() >= nextPoll) {
      if (hooks.onPoll) hooks.onPoll();
      if (killAt < 0 && hooks.endChild && hooks.endChild()) {
        kill(-pid, SIGTERM);  // the whole group: what it started goes too
        killAt = MonotonicMs() + kChildEndGraceMs;
      } else if (killAt >= 0 && MonotonicMs() >= killAt) {
        kill(-pid, SIGKILL);
        killAt = INT64_MAX;
      }
      nextPoll = MonotonicMs() + kChildPollMs;
    }
  }
  CloseQuietly(ended);
  return status;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view text, size_t maxWords) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) {
      if (words.size() == maxWords) return {};
      words.emplace_back(text.substr(start, i - start));
    }
  }
  return words;
}

std::string FindProgram(std::string_view word, std::string_view pathList) {
  if (word.empty() || word.find('\0') != std::string_view::npos) return "";
  if (word.find('/') != std::string_view::npos) {
    std::string path(word);
    return word.front() == '/' && IsExecutableFile(path) ? path : "";
  }
  while (true) {
    size_t colon = pathList.find(':');
    std::string_view dir = pathList.substr(0, colon);
    // Only absolute entries: "" and "." would mean the current directory.
    if (!dir.empty() && dir.front() == '/') {
      std::string candidate(dir);
      if (candidate.back() != '/') candidate += '/';
      candidate += word;
      if (IsExecutableFile(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) return "";
    pathList.remove_prefix(colon + 1);
  }
}

std::string ChooseShell(const char* comspec, const char* shell) {
  if (comspec != nullptr && comspec[0] != '\0') return comspec;
  if (shell != nullptr && shell[0] != '\0') return shell;
  return "/bin/sh";
}

SystemChildRunner::SystemChildRunner(std::string pathList, std::string shellCommand)
    : pathList_(std::move(pathList)), shellCommand_(std::move(shellCommand)) {}

SystemChildRunner SystemChildRunner::FromEnvironment() {
  const char* path = std::getenv("PATH");
  return SystemChildRunner(path != nullptr ? path : kDefaultPath,
                           ChooseShell(std::getenv("COMSPEC"), std::getenv("SHELL")));
}

int SystemChildRunner::Run(const ChildLaunch& childLaunch, const ChildHooks& hooks) {
  if (childLaunch.argv.empty()) return kChildNotStarted;
  std::string program = FindProgram(childLaunch.argv[0], pathList_);
  if (program.empty()) return kChildNotStarted;

  int out[2] = {-1, -1};
  if ((childLaunch.stdoutFd < 0 || childLaunch.stderrFd < 0) && pipe2(out, O_CLOEXEC) != 0) return kChildNotStarted;
  int devNull = childLaunch.stdinFd < 0 ? open("/dev/null", O_RDONLY | O_CLOEXEC) : -1;
  if (childLaunch.stdinFd < 0 && devNull < 0) {
    CloseQuietly(out[0]);
    CloseQuietly(out[1]);
    return kChildNotStarted;
  }
  std::array<int, 3> sources = {childLaunch.stdinFd >= 0 ? childLaunch.stdinFd : devNull,
                                childLaunch.stdoutFd >= 0 ? childLaunch.stdoutFd : out[1],
                                childLaunch.stderrFd >= 0 ? childLaunch.stderrFd : out[1]};
  BlockingForChild blocking({childLaunch.stdinFd, childLaunch.stdoutFd, childLaunch.stderrFd});
  const int terminal = ForegroundTerminal(childLaunch.stdinFd);
  TerminalHandOver handOver(terminal);
  pid_t pid = Spawn(program, childLaunch.argv, childLaunch.workDir, childLaunch.workDirFd, terminal,
                    childLaunch.fileSizeLimit, sources);
  CloseQuietly(out[1]);
  CloseQuietly(devNull);
  int status = pid < 0 ? kChildNotStarted : WaitWithHooks(pid, out[0], hooks);
  CloseQuietly(out[0]);
  return status;
}

int SystemChildRunner::RunShell(const ShellLaunch& childLaunch) {
  std::vector<std::string> words = SplitCommandLine(shellCommand_);
  if (words.empty()) words = {"/bin/sh"};
  return RunOnTerminal(words, childLaunch);
}

int SystemChildRunner::RunOnTerminal(const std::vector<std::string>& words, const ShellLaunch& childLaunch) {
  if (words.empty()) return kChildNotStarted;
  std::string program = FindProgram(words[0], pathList_);
  if (program.empty()) return kChildNotStarted;

  std::array<int, 3> sources = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
  if (childLaunch.terminalFd >= 0) sources = {childLaunch.terminalFd, childLaunch.terminalFd, childLaunch.terminalFd};
  int terminal = sources[0];
  termios saved{};
  bool haveMode = isatty(terminal) && tcgetattr(terminal, &saved) == 0;

  // Like system(): the keys that interrupt the shell's programs must not end the door.
  struct sigaction oldInt {};
  struct sigaction oldQuit {};
  SetSignalHandler(SIGINT, SIG_IGN, 0, &oldInt);
  SetSignalHandler(SIGQUIT, SIG_IGN, 0, &oldQuit);

  int status;
  {
    BlockingForChild blocking(sources);
    // The shell's group has the sysop's terminal while it runs.
    const int foreground = ForegroundTerminal(terminal);
    TerminalHandOver handOver(foreground);
    pid_t pid = Spawn(program, words, childLaunch.workDir, childLaunch.workDirFd, foreground, 0, sources);
    status = kChildNotStarted;
    if (pid >= 0) {
      int ws = 0;
      pid_t r;
      while ((r = waitpid(pid, &ws, 0)) < 0 && errno == EINTR) {
      }
      if (r == pid) status = StatusOf(ws);
    }
  }

  // A job-control shell moves the terminal to its own process group; take it
  // back if it did not, and undo the modes it left behind.
  if (haveMode) {
    struct sigaction oldTtou {};
    SetSignalHandler(SIGTTOU, SIG_IGN, 0, &oldTtou);
    pid_t group = tcgetpgrp(terminal);
    if (group >= 0 && group != getpgrp()) tcsetpgrp(terminal, getpgrp());
    tcsetattr(terminal, TCSANOW, &saved);
    sigaction(SIGTTOU, &oldTtou, nullptr);
  }
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  return status;
}

// ---------------------------------------------------------------------------

ChildScript FakeChildRunner::NextScript() {
  if (nextScript_ < scripts_.size()) return scripts_[nextScript_++];
  return ChildScript{};
}

int FakeChildRunner::Run(const ChildLaunch& childLaunch, const ChildHooks& hooks) {
  runs_.push_back(ChildRecord{childLaunch.argv, childLaunch.workDir, childLaunch.stdinFd, childLaunch.stdoutFd,
                              childLaunch.stderrFd, false, childLaunch.workDirFd, childLaunch.fileSizeLimit});
  ChildScript script = NextScript();
  if (script.action) script.action(childLaunch);
  if (!script.output.empty() && hooks.onOutput) hooks.onOutput(script.output);
  for (int poll = 0; poll < script.polls; ++poll) {
    if (script.eachPoll) script.eachPoll(poll);
    if (hooks.onWake) hooks.onWake();
    if (hooks.onPoll) hooks.onPoll();
    if (hooks.endChild && hooks.endChild()) {
      runs_.back().stopped = true;
      return 128 + SIGTERM;
    }
  }
  return script.status;
}

int FakeChildRunner::RunShell(const ShellLaunch& childLaunch) { return RunOnTerminal({}, childLaunch); }

int FakeChildRunner::RunOnTerminal(const std::vector<std::string>& argv, const ShellLaunch& where) {
  runs_.push_back(
      ChildRecord{argv, where.workDir, where.terminalFd, where.terminalFd, where.terminalFd, true, where.workDirFd});
  ChildScript script = NextScript();
  if (script.action) {
    ChildLaunch launch{argv, where.workDir, where.terminalFd, where.terminalFd, where.terminalFd};
    launch.workDirFd = where.workDirFd;
    script.action(launch);
  }
  return script.status;
}

}  // namespace tw
