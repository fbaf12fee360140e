// twselectbench: the S command's first page on a board of many conferences.
// The real door runs on a pty as a remote caller; the time is taken from the
// S command to the network question, and from its answer to the first page
// with its prompt. Two boards of the same conferences with few and with many
// messages show that the time does not follow the size of the bases.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../bench_support.h"
#include "board/board_builder.h"

namespace {

using namespace tw;
using namespace tw::bench;
namespace fs = std::filesystem;

struct Options {
  int conferences = 1000;
  int fewMessages = 2;
  int manyMessages = 200;
  int runs = 5;
  std::string doorPath;
  std::string parentDir;
};

struct Timing {
  double toQuestion = -1;   // ms from "s" to the network question
  double toFirstPage = -1;  // ms from its answer to the first page's prompt
};

class Door {
 public:
  Door(const std::string& program, const BoardLayout& board) {
    const char* path = std::getenv("PATH");
    std::vector<std::string> env = {std::string("PATH=") + (path ? path : "/usr/bin:/bin"), "HOME=/tmp", "TERM=dumb",
                                    "TARNWICK_PORT=stdio"};
    for (const auto& [name, value] : board.environment) env.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = program;
    char* argv[] = {self.data(), nullptr};
    winsize ws{};
    ws.ws_row = 24;
    ws.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      if (chdir(board.nodeDir.c_str()) != 0) _exit(126);
      execve(argv[0], argv, envp.data());
      _exit(127);
    }
  }
  ~Door() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  void Send(const char* text) { [[maybe_unused]] ssize_t n = write(master_, text, std::strlen(text)); }

  // Reads until text arrives; false on timeout or when the door ends.
  bool WaitFor(const char* text, int timeoutMs = 20000) {
    const double start = NowSeconds();
    for (;;) {
      size_t at = seen_.find(text);
      if (at != std::string::npos) {
        seen_.erase(0, at + std::strlen(text));
        return true;
      }
      int left = timeoutMs - static_cast<int>((NowSeconds() - start) * 1000);
      if (left <= 0) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) continue;
      char buf[8192];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      seen_.append(buf, static_cast<size_t>(n));
    }
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string seen_;
};

Timing TimeOnce(const std::string& door, const BoardLayout& board) {
  Timing t;
  Door d(door, board);
  if (!d.WaitFor("Press (Enter) to Continue?")) return t;
  d.Send("\r");
  if (!d.WaitFor("Tarnwick Command?")) return t;
  double start = NowSeconds();
  d.Send("s\r");
  if (!d.WaitFor("=All? ")) return t;
  t.toQuestion = (NowSeconds() - start) * 1000;
  start = NowSeconds();
  d.Send("\r");
  if (!d.WaitFor("Page  1 of ") || !d.WaitFor("uit: ")) return t;
  t.toFirstPage = (NowSeconds() - start) * 1000;
  return t;
}

int Run(const Options& o) {
  std::error_code ec;
  std::string self = fs::read_symlink("/proc/self/exe", ec).string();
  std::string door = o.doorPath.empty() ? fs::path(self).parent_path().string() + "/tarnwick" : o.doorPath;
  std::string base = o.parentDir.empty() ? (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") : o.parentDir;
  std::string pattern = base + "/twselectbench.XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) {
    std::fprintf(stderr, "twselectbench: cannot make a scratch directory\n");
    return 1;
  }
  const std::string scratch = buf.data();
  struct Remove {
    std::string path;
    ~Remove() {
      std::error_code e;
      fs::remove_all(path, e);
    }
  } remove{scratch};

  double results[2] = {0, 0};
  const int sizes[2] = {o.fewMessages, o.manyMessages};
  for (int k = 0; k < 2; ++k) {
    BoardOptions b;
    b.dir = scratch + "/board" + std::to_string(k);
    b.remote = true;
    b.conferences = o.conferences;
    b.messagesPerConference = sizes[k];
    b.linesPerMessage = 2;
    BoardLayout layout = BuildBoard(b);
    if (!layout.ok()) {
      std::fprintf(stderr, "twselectbench: board: %s\n", layout.error.c_str());
      return 1;
    }
    // The door writes the caller's files back when a call ends; every run starts from these.
    const std::string users = layout.userFile, drop = layout.dropFile;
    fs::copy_file(users, users + ".orig", ec);
    fs::copy_file(drop, drop + ".orig", ec);
    // The board's pages go to disk first, and one untimed call warms the caches.
    SyncDisks();
    TimeOnce(door, layout);
    std::vector<double> question, page;
    for (int r = 0; r < o.runs; ++r) {
      fs::copy_file(users + ".orig", users, fs::copy_options::overwrite_existing, ec);
      fs::copy_file(drop + ".orig", drop, fs::copy_options::overwrite_existing, ec);
      Timing t = TimeOnce(door, layout);
      if (t.toFirstPage < 0) {
        std::fprintf(stderr, "twselectbench: the first page did not come\n");
        return 1;
      }
      question.push_back(t.toQuestion);
      page.push_back(t.toFirstPage);
    }
    results[k] = Median(page);
    std::printf("%d conferences, %lld messages:\n", o.conferences, static_cast<long long>(layout.totalMessages));
    std::printf("  S to the network question ms: %.1f\n", Median(question));
    std::printf("  answer to the first page ms: %.1f\n", Median(page));
    std::printf("  S to the first page ms: %.1f\n", Median(question) + Median(page));
  }
  std::printf("ratio first page many/few messages: %.2f\n", results[0] > 0 ? results[1] / results[0] : 0.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  // Every option takes a value.
  for (int i = 1; i < argc; i += 2) {
    std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    bool ok = v != nullptr;
    if (ok && a == "--conferences") {
      ok = ParseInt(v, 1, 1000, o.conferences);
    } else if (ok && a == "--few") {
      ok = ParseInt(v, 1, 1000000, o.fewMessages);
    } else if (ok && a == "--many") {
      ok = ParseInt(v, 1, 1000000, o.manyMessages);
    } else if (ok && a == "--runs") {
      ok = ParseInt(v, 1, 100, o.runs);
    } else if (ok && ParseRunOption(a, v, o.parentDir, o.doorPath)) {
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr,
                   "usage: twselectbench [--conferences N (1000)] [--few N (2)] [--many N (200)] messages per\n"
                   "       conference of the two boards, [--runs N (5)] [--door PATH] [--dir DIR]\n");
      return 2;
    }
  }
  return Run(o);
}
