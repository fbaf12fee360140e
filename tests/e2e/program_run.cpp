/*
 * Runs a program to its end and gathers what it wrote and its exit code, either through a forked
 * child with one pipe per output stream or by handing the whole run to a PtySession.
 */
#include "e2e/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace tw {

ProgramResult RunProgram(const std::string& workDir, const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env, int timeoutMs) {
  ProgramResult r;
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    if (chdir(workDir.c_str()) != 0) _exit(127);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only if execv fails; _exit keeps the forked copy from running the test process's
    // exit handlers or flushing its buffers.
    _exit(127);
  }
  // While the parent holds a write end, read never reports end of file and the loop would run
  // until the deadline.
  close(out[1]);
  close(err[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Both pipes are polled together, so a child that fills one is not stuck while the parent waits
  // on the other.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&r.out, &r.err};
  int open = 2;
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        // poll skips a negative descriptor and sets its revents to 0.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (pollfd& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  // A pipe still open here means the deadline passed.
  if (open > 0) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  // A death by signal also leaves exitCode at -1.
  if (open == 0 && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  return r;
}

ProgramResult RunProgramOnPty(const std::string& workDir, const std::vector<std::string>& argv,
                              const std::map<std::string, std::string>& env, int timeoutMs) {
  PtySession session(argv, env, workDir);
  ProgramResult r;
  r.exitCode = session.Wait(timeoutMs);
  // err stays empty here.
  r.out = session.Output();
  return r;
}

}  // namespace tw
