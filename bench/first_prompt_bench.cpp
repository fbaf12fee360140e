/*
 * Times the door from fork to its first prompt on a pseudo-terminal. The parent collects output
 * until the prompt shows, the door closes its side or the time runs out, and all three ways end in
 * the same kill, wait and close.
 */
#include "first_prompt_bench.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "bench_support.h"

namespace tw::bench {

namespace {

std::vector<std::string> DoorEnvironment(const BoardLayout& board) {
  const char* path = std::getenv("PATH");
  const char* home = std::getenv("HOME");
  std::vector<std::string> env = {std::string("PATH=") + (path ? path : "/usr/bin:/bin"),
                                  std::string("HOME=") + (home ? home : "/tmp"), "TERM=dumb"};
  bool port = false;
  for (const auto& [name, value] : board.environment) {
    env.push_back(name + "=" + value);
    port = port || name == "TARNWICK_PORT";
  }
  // The board's own port setting wins; stdio is added only when it has none.
  if (!port) env.push_back("TARNWICK_PORT=stdio");
  return env;
}

}  // namespace

double TimeToFirstPrompt(const std::string& doorPath, const BoardLayout& board, int timeoutMs) {
  std::vector<std::string> env = DoorEnvironment(board);
  // These pointers lead into env's strings, so env must stay unchanged until the exec.
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = doorPath;
  char* argv[] = {program.data(), nullptr};

  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int master = -1;
  const double start = NowSeconds();
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return -1;
  if (pid == 0) {
    if (chdir(board.nodeDir.c_str()) != 0) _exit(126);
    execve(argv[0], argv, envp.data());
    _exit(127);
  }

  std::string seen;
  double elapsedMs = -1;
  for (;;) {
    double now = NowSeconds();
    // Worked out anew each round, so the limit covers the whole wait: with 10000 ms allowed and
    // 3000 gone, poll gets 7000.
    int left = timeoutMs - static_cast<int>((now - start) * 1000);
    if (left <= 0) break;
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the door closed its side
    // A prompt can be split between two reads, so the gathered text is searched. The 64 bytes kept
    // below exceed its 26 characters.
    seen.append(buf, static_cast<size_t>(n));
    if (seen.find(kFirstPrompt) != std::string::npos) {
      elapsedMs = (NowSeconds() - start) * 1000;
      break;
    }
    // Only the tail can still hold the start of the prompt.
    if (seen.size() > 4096) seen.erase(0, seen.size() - 64);
  }
  // A door waiting at its prompt would not exit by itself, and waitpid would block without the
  // kill.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(master);
  return elapsedMs;
}

}  // namespace tw::bench
