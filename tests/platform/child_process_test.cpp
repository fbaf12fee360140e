/*
 * Tests how command lines are split, how a shell and a program are chosen, and how child processes
 * are run, mostly by starting real ones. The fixture builds a temporary tree with a planted
 * program in work and proper ones in bin, and passes launches to a SystemChildRunner, whose hooks
 * collect output, count polls and ask for an end. Checks look at the returned status, the captured
 * bytes, and what the child reports about itself through /proc. Descriptors, signal settings and
 * the current directory belong to the whole test process, so tests that change them put them back.
 * The last test drives the scripted FakeChildRunner, which starts nothing.
 */
#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/caller_line.h"
#include "platform/signals.h"
#include "test_support/temp_dir.h"

namespace tw {
namespace {

std::vector<std::string> Words(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }

// The brackets make word borders visible: the single word "a b" gives [a b], while two words give
// [a][b]. An empty list gives an empty string, so in the table below a refused command and a blank
// one look alike.
std::string JoinWords(const std::vector<std::string>& words) {
  std::string s;
  for (const std::string& w : words) s += "[" + w + "]";
  return s;
}

TEST(SplitCommandLine, SplitsAtBlanksAndRefusesOverlongCommands) {
  struct Case {
    std::string text;
    size_t maxWords;
    std::string words;
  };
  std::string forty, fortyOne;
  // Leaves a trailing blank, so this text is exactly 40 words and must pass, while appending
  // "last" makes word 41 and goes over the limit.
  for (int i = 0; i < 40; ++i) forty += "w ";
  fortyOne = forty + "last";
  const Case cases[] = {
      {"zip -j PKT.QWK *.*", 40, "[zip][-j][PKT.QWK][*.*]"},
      {"  sz  -b   FILE  ", 40, "[sz][-b][FILE]"},  // no empty words from runs of blanks
      {"rz\t-b", 40, "[rz][-b]"},
      {"", 40, ""},
      {"    ", 40, ""},
      {forty, 40, JoinWords(std::vector<std::string>(40, "w"))},
      {fortyOne, 40, ""},  // refused rather than cut short
      {"a b c", 2, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(JoinWords(SplitCommandLine(k.text, k.maxWords)), k.words);
  }
}

TEST(ChooseShell, ComspecThenShellThenBinSh) {
  // The first argument wins when it has text; null and empty both count as unset and fall through
  // to the next choice.
  EXPECT_EQ(ChooseShell("/usr/bin/zsh", "/bin/bash"), "/usr/bin/zsh");
  EXPECT_EQ(ChooseShell("", "/bin/bash"), "/bin/bash");
  EXPECT_EQ(ChooseShell(nullptr, nullptr), "/bin/sh");
  EXPECT_EQ(ChooseShell(nullptr, ""), "/bin/sh");
}

// A work directory with a planted program and a proper program directory.
class ChildProgramTest : public ::testing::Test {
 protected:
  // The two programs called tool print different words, so the output tells which one ran. The
  // file garbage has the execute bit but no #! line, so it can be found and yet fails at exec. The
  // system directories come after bin because the tests also need sh, head, grep and the like.
  void SetUp() override {
    tmp_.MakeDir("work");
    tmp_.MakeDir("bin");
    Plant("work/tool", "#!/bin/sh\necho planted\n");
    Plant("bin/tool", "#!/bin/sh\necho real \"$@\"\n");
    tmp_.WriteFile("bin/notexec", "#!/bin/sh\necho no\n");
    Plant("bin/garbage", "this is not a program\n");
    path_ = tmp_.Path("bin") + ":/usr/bin:/bin";
  }
  void Plant(const std::string& relative, const std::string& text) {
    tmp_.WriteFile(relative, text);
    // Both the search and exec depend on the execute bits; notexec is written without this step so
    // that the search has something to pass over.
    chmod(tmp_.Path(relative).c_str(), 0755);
  }
  // Runs with the output pipe, returning the status and collecting the output.
  int RunCaptured(ChildLaunch childLaunch, std::string& output, const std::string& pathList) {
    // Output is appended, not replaced, so a caller that reuses its string for a second run must
    // clear it first. The lambda refers to the caller's string, which is fine because Run returns
    // before the string goes away.
    SystemChildRunner runner(pathList, "/bin/sh");
    ChildHooks hooks;
    hooks.onOutput = [&](std::string_view bytes) { output.append(bytes); };
    return runner.Run(childLaunch, hooks);
  }
  int RunCaptured(ChildLaunch childLaunch, std::string& output) {
    return RunCaptured(std::move(childLaunch), output, path_);
  }

  TempDir tmp_;
  std::string path_;
};

TEST_F(ChildProgramTest, ProgramsAreFoundAlongAbsolutePathEntriesOnly) {
  // An empty found means that the search must come back with nothing.
  struct Case {
    std::string word;
    std::string pathList;
    std::string found;
  };
  std::string work = tmp_.Path("work");
  std::string bin = tmp_.Path("bin");
  const Case cases[] = {
      {"tool", bin, bin + "/tool"},
      {"tool", bin + "/", bin + "/tool"},
      {"tool", ".:work::" + bin, bin + "/tool"},  // relative and empty entries skipped
      {"tool", ".:work:", ""},
      {"notexec", bin, ""},
      {"tool", "", ""},
      {bin + "/tool", "", bin + "/tool"},  // an absolute path needs no search
      {"work/tool", bin, ""},              // a relative path is refused
      {"./tool", bin, ""},
      {"", bin, ""},
      {"bin", tmp_.root(), ""},  // a directory is not a program
  };
  // With this as the current directory, a search that honoured "." or an empty entry would find
  // work/tool and fail the table.
  ASSERT_EQ(chdir(work.c_str()), 0);  // the planted program lies in the current directory
  for (const Case& k : cases) {
    SCOPED_TRACE(k.word + " in " + k.pathList);
    EXPECT_EQ(FindProgram(k.word, k.pathList), k.found);
  }
  // The current directory is shared by the whole process, so later tests must not start out inside
  // this test's temporary tree.
  ASSERT_EQ(chdir("/"), 0);
}

TEST_F(ChildProgramTest, PlantedProgramInTheWorkDirectoryIsNeverRun) {
  std::string out;
  ChildLaunch childLaunch{Words({"tool"}), tmp_.Path("work")};
  // Each entry here is relative or empty, and the tool lies in the child's own work directory, so
  // any lookup made after changing directory would print "planted".
  EXPECT_EQ(RunCaptured(childLaunch, out, ".:::work"), kChildNotStarted);
  EXPECT_EQ(out, "");
  EXPECT_EQ(RunCaptured(childLaunch, out, ".:" + path_), 0);
  EXPECT_EQ(out, "real\n");
}

// A child ended by a signal is reported as a shell would do it, as 128 plus the signal number:
// SIGTERM is 15, so that row expects 143.
TEST_F(ChildProgramTest, StatusIsTheExitCodeOrMinusOneWhenItCannotStart) {
  struct Case {
    std::vector<std::string> argv;
    std::string workDir;
    int status;
  };
  const Case cases[] = {
      {Words({"true"}), "", 0},
      {Words({"sh", "-c", "exit 3"}), "", 3},
      {Words({"sh", "-c", "kill -TERM $$"}), "", 128 + SIGTERM},
      {Words({"no-such-program-here"}), "", kChildNotStarted},
      {Words({"garbage"}), "", kChildNotStarted},  // exec fails: no shell falls in
      {Words({"true"}), tmp_.Path("missing-dir"), kChildNotStarted},
      {{}, "", kChildNotStarted},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(JoinWords(k.argv));
    std::string out;
    EXPECT_EQ(RunCaptured(ChildLaunch{k.argv, k.workDir}, out), k.status);
  }
}

TEST_F(ChildProgramTest, OutputAndErrorReachTheCallbackAndThePollHookRuns) {
  SystemChildRunner runner(path_, "/bin/sh");
  std::string out;
  int polls = 0;
  ChildHooks hooks;
  hooks.onOutput = [&](std::string_view bytes) { out.append(bytes); };
  hooks.onPoll = [&] { ++polls; };
  // Both streams share one pipe, which keeps the three lines in the order written. The pause gives
  // the poll hook time to run: at least 2 calls show that it runs during the wait, and at most 10
  // that the loop does not spin.
  ChildLaunch childLaunch{Words({"sh", "-c", "echo one; echo two >&2; sleep 0.2; echo three"})};
  EXPECT_EQ(runner.Run(childLaunch, hooks), 0);
  EXPECT_EQ(out, "one\ntwo\nthree\n");
  EXPECT_GE(polls, 2);
  EXPECT_LE(polls, 10);
}

// What a receive or an unpack may write is bounded in the child itself.
TEST_F(ChildProgramTest, AWritePastTheFileSizeLimitEndsTheChild) {
  std::string out;
  // The exec makes head the very process the runner waits for. Without it the shell would outlive
  // head and turn its death by signal into an ordinary exit code, and the runner could not tell
  // that the limit was hit.
  ChildLaunch big{Words({"sh", "-c", "exec head -c 100000 /dev/zero > big"}), tmp_.Path("work")};
  big.fileSizeLimit = 4096;
  EXPECT_EQ(RunCaptured(big, out), kChildFileTooLarge);
  EXPECT_LE(tmp_.ReadFile("work/big").size(), 4096u);
  // 1000 bytes stay below the limit of 4096, so this run succeeds, and the shell then prints the
  // core size limit it inherited.
  ChildLaunch small{Words({"sh", "-c", "head -c 1000 /dev/zero > small; ulimit -c"}), tmp_.Path("work")};
  small.fileSizeLimit = 4096;
  out.clear();
  EXPECT_EQ(RunCaptured(small, out), 0);
  EXPECT_EQ(out, "0\n");  // and no core file
}

TEST_F(ChildProgramTest, AChildAskedToEndIsEndedAndWaitedFor) {
  SystemChildRunner runner(path_, "/bin/sh");
  int asked = 0;
  ChildHooks hooks;
  // Says no on the first call and yes from the second on, so the child is already running when it
  // is asked to end. The counter is captured by reference, and setting it back to 0 gives the
  // second run the same start.
  hooks.endChild = [&] { return ++asked >= 2; };
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(runner.Run(ChildLaunch{Words({"sleep", "30"})}, hooks), 128 + SIGTERM);
  // One that ignores SIGTERM gets SIGKILL after the grace time.
  asked = 0;
  // An ignored signal stays ignored across fork and exec, so the background sleep is deaf to
  // SIGTERM as well.
  EXPECT_EQ(runner.Run(ChildLaunch{Words({"sh", "-c", "trap '' TERM; sleep 30 & wait; sleep 30"})}, hooks),
            128 + SIGKILL);
  // The bound covers both runs together; either child left alone would take 30 seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000));
}

TEST_F(ChildProgramTest, WaitEndsWithTheChildEvenWhenAProgramItLeftHoldsThePipe) {
  std::string out;
  auto start = std::chrono::steady_clock::now();
  // The background sleep inherits the pipe, so end of file comes only after 3 seconds. Ending
  // within 2 shows that the runner goes by the child's exit, and the text written just before that
  // must still be collected.
  EXPECT_EQ(RunCaptured(ChildLaunch{Words({"sh", "-c", "sleep 3 & printf done"})}, out), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
  EXPECT_EQ(out, "done");
}

TEST_F(ChildProgramTest, RunsInTheWorkDirectoryWithNullInputAndNoOtherDescriptors) {
  // A descriptor the door holds open without close-on-exec.
  int leaked[2];
  ASSERT_EQ(pipe(leaked), 0);
  // The copy made by dup2 never has close-on-exec set, and the number 100 is easy to tell from
  // descriptors the child opens itself.
  ASSERT_EQ(dup2(leaked[0], 100), 100);

  std::string out;
  ChildLaunch childLaunch{Words({"sh", "-c", "pwd -P; readlink /proc/self/fd/0; ls /proc/self/fd"}), tmp_.Path("work")};
  EXPECT_EQ(RunCaptured(childLaunch, out), 0);
  close(100);
  close(leaked[0]);
  close(leaked[1]);

  // pwd -P prints the path with symbolic links resolved, so the expected path has to be resolved
  // too. The result is allocated and must be freed.
  char* real = realpath(tmp_.Path("work").c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  std::istringstream lines(out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, real);
  free(real);
  std::getline(lines, line);
  EXPECT_EQ(line, "/dev/null");
  // ls itself holds one more descriptor open for the directory it lists.
  std::set<int> fds;
  while (std::getline(lines, line)) fds.insert(std::stoi(line));
  EXPECT_EQ(fds.count(100), 0u);
  // Four are the three standard descriptors plus the directory that ls is reading.
  EXPECT_LE(fds.size(), 4u);
  EXPECT_TRUE(fds.count(0) && fds.count(1) && fds.count(2));
}

TEST_F(ChildProgramTest, ChildGetsDefaultSignalsAndAnEmptyMask) {
  // The door's own dispositions, put back afterwards: later tests in this
  // process need a hang-up to act.
  struct sigaction oldHup {
  }, oldPipe{}, oldXfsz{};
  // The old settings must be read before the next call changes them.
  sigaction(SIGHUP, nullptr, &oldHup);
  sigaction(SIGPIPE, nullptr, &oldPipe);
  sigaction(SIGXFSZ, nullptr, &oldXfsz);
  IgnoreHangupSignals();
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction oldInt {
  }, oldTerm{};
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGTERM, &ignore, &oldTerm);
  sigset_t usr1, oldMask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  // SIGTERM is both ignored and blocked here. Ignored signals and the mask both survive exec, so
  // the child would show them if the runner did not reset them.
  sigaddset(&usr1, SIGTERM);
  sigprocmask(SIG_BLOCK, &usr1, &oldMask);

  std::string out;
  // grep is itself the child, so /proc/self/status describes the process under test with no shell
  // in between.
  int status = RunCaptured(ChildLaunch{Words({"grep", "-E", "^Sig(Ign|Blk)", "/proc/self/status"})}, out);
  // All is put back before the first ASSERT, which returns from the test at once on failure and
  // would leave the process with signals ignored and blocked.
  sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  sigaction(SIGHUP, &oldHup, nullptr);
  sigaction(SIGPIPE, &oldPipe, nullptr);
  sigaction(SIGXFSZ, &oldXfsz, nullptr);
  ASSERT_EQ(status, 0);

  unsigned long long ignored = 0, blocked = 0;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // The value is a hexadecimal mask after a 7-character label; stoull skips the tab between
    // them.
    if (line.rfind("SigIgn:", 0) == 0) ignored = std::stoull(line.substr(7), nullptr, 16);
    if (line.rfind("SigBlk:", 0) == 0) blocked = std::stoull(line.substr(7), nullptr, 16);
  }
  for (int s : {SIGHUP, SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT, SIGTERM}) {
    SCOPED_TRACE(s);
    // Signal s is bit s - 1 of the mask: SIGHUP, 1, is bit 0, and SIGTERM, 15, is bit 14, or
    // 0x4000.
    EXPECT_EQ(ignored & (1ull << (s - 1)), 0u);
  }
  EXPECT_EQ(blocked, 0u);
}

// A child in a group of its own: ending that group ends what it started and
// never the door, and one that ignores SIGTERM is killed after the grace.
TEST_F(ChildProgramTest, ChildRunsInItsOwnGroupAndAStopEndsTheWholeGroup) {
  std::string out;
  // Field 5 of the stat line is the process group.
  ASSERT_EQ(RunCaptured(ChildLaunch{Words({"sh", "-c", "cut -d' ' -f5 /proc/$$/stat"})}, out), 0);
  EXPECT_NE(std::stol(out), static_cast<long>(getpgrp()));

  // It ignores SIGTERM and leaves a program of its own behind.
  SystemChildRunner runner(path_, "/bin/sh");
  std::string pidText;
  ChildHooks hooks;
  hooks.onOutput = [&](std::string_view bytes) { pidText.append(bytes); };
  int polls = 0;
  // True on the fifth call only, so one request has to be enough to carry the runner through
  // SIGTERM, the grace time and SIGKILL.
  hooks.endChild = [&] { return ++polls == 5; };
  auto start = std::chrono::steady_clock::now();
  int status = runner.Run(
      ChildLaunch{Words({"sh", "-c", "trap '' TERM; sleep 60 & echo $!; while :; do sleep 1; done"})}, hooks);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(status, 128 + SIGKILL);  // SIGTERM was ignored
  EXPECT_LT(took, std::chrono::milliseconds(kChildEndGraceMs + 2000));
  ASSERT_FALSE(pidText.empty());
  pid_t left = static_cast<pid_t>(std::stol(pidText));
  // What it left behind went with its group (gone, or a zombie nobody reaped yet).
  auto running = [left] {
    // For a process that is gone the file does not open, the reads fail and the result is false.
    // The name is a single word, (sleep), so the third field read is the state.
    std::ifstream stat("/proc/" + std::to_string(left) + "/stat");
    std::string pidField, name, state;
    return static_cast<bool>(stat >> pidField >> name >> state) && state != "Z";
  };
  // Waits up to a second, 100 times 10 ms, since the signal may take a moment to act.
  for (int i = 0; i < 100 && running(); ++i) usleep(10000);
  EXPECT_FALSE(running());
}

// A child whose input is the door's controlling terminal gets that terminal's
// foreground for the run, so changing its modes does not stop it, and the
// door has the terminal back afterwards.
TEST_F(ChildProgramTest, ATransferOnTheControllingTerminalRunsInTheForeground) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  // ptsname returns a buffer that a later call may overwrite, so the name is copied.
  std::string slave = ptsname(master);
  pid_t pid = fork();
  if (pid == 0) {
    // Only a session leader without a controlling terminal can gain one by opening it, so the
    // forked copy starts a session of its own and leaves the test's terminal alone.
    setsid();
    int tty = open(slave.c_str(), O_RDWR);  // the controlling terminal
    if (tty < 0) _exit(2);
    SystemChildRunner runner("/usr/bin:/bin", "/bin/sh");
    ChildLaunch launch{Words({"stty", "-echo"})};
    launch.stdinFd = launch.stdoutFd = tty;
    int status = runner.Run(launch, ChildHooks{});
    bool back = tcgetpgrp(tty) == getpgrp();
    // _exit keeps the forked copy from running the test program's own cleanup. Code 2 means the
    // terminal did not open, 1 that the run failed or the foreground was not given back.
    _exit(status == 0 && back ? 0 : 1);
  }
  // Without the hand-over stty stops on SIGTTOU and the run never ends.
  int ws = 0;
  for (int i = 0; i < 500 && waitpid(pid, &ws, WNOHANG) == 0; ++i) usleep(10000);
  // If the loop already collected the child, this call returns -1 and leaves ws as it was. It
  // returns 0 only when the 5 seconds ran out with the child still alive.
  if (waitpid(pid, &ws, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &ws, 0);
    ADD_FAILURE() << "the child never ended";
  }
  EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0);
  close(master);
}

TEST_F(ChildProgramTest, TransferChildTalksToThePeerOverTheLineAndErrorGoesToThePipe) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  auto line = SystemCallerLine::ForDescriptor(sv[0]);
  line->SetResumeFlushMs(20);
  ASSERT_EQ(line->PortOpen("38400N81"), kPortOk);
  line->PortClose();
  // Sent after the port is closed, so the bytes wait in the socket for the child to read.
  ASSERT_EQ(write(sv[1], "abc", 3), 3);

  std::string diag;
  ChildLaunch childLaunch{Words({"sh", "-c", "printf 'got:'; head -c 3; printf diag >&2"}), "", line->ChildInputFd(),
                          line->ChildOutputFd()};
  EXPECT_EQ(RunCaptured(childLaunch, diag), 0);
  EXPECT_EQ(diag, "diag");
  char buffer[16] = {};
  pollfd p{sv[1], POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 2000), 1);
  // The run is over, so both "got:" and the echoed "abc" are already in the socket and one read
  // gets them together.
  ssize_t n = read(sv[1], buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "got:abc");

  ASSERT_EQ(line->PortOpen("38400N81"), kPortOk);
  // Shows that the line can still be used by the door after a child has had its descriptors.
  line->PortSend('!');
  ASSERT_EQ(poll(&p, 1, 2000), 1);
  EXPECT_EQ(read(sv[1], buffer, 1), 1);
  EXPECT_EQ(buffer[0], '!');
  close(sv[1]);
}

TEST_F(ChildProgramTest, ChildReadsInBlockingModeAndTheDoorsFlagsComeBack) {
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  // This flag belongs to the open pipe, not to one process, so the child would share it, and head
  // would fail on an empty pipe instead of waiting.
  fcntl(in[0], F_SETFL, O_NONBLOCK);
  SystemChildRunner runner(path_, "/bin/sh");
  std::string out;
  int polls = 0;
  ChildHooks hooks;
  hooks.onOutput = [&](std::string_view bytes) { out.append(bytes); };
  // The input comes only after the child has started waiting for it.
  hooks.onPoll = [&] {
    if (++polls == 3) {
      EXPECT_EQ(write(in[1], "hello", 5), 5);
      close(in[1]);
    }
  };
  // Only the input is given, so the output still goes to the pipe and the callback.
  ChildLaunch childLaunch{Words({"head", "-c", "5"}), "", in[0]};
  EXPECT_EQ(runner.Run(childLaunch, hooks), 0);
  EXPECT_EQ(out, "hello");
  EXPECT_TRUE(fcntl(in[0], F_GETFL) & O_NONBLOCK);
  close(in[0]);
}

TEST_F(ChildProgramTest, ShellRunsInTheGivenDirectoryOnTheGivenTerminal) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  Plant("bin/myshell", "#!/bin/sh\npwd -P\nexit 4\n");
  // The shell is given as a bare name and has to be found along the path list, in bin.
  SystemChildRunner runner(path_, "myshell");
  EXPECT_EQ(runner.RunShell(ShellLaunch{tmp_.Path("work"), sv[0]}), 4);
  char buffer[512] = {};
  pollfd p{sv[1], POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 2000), 1);
  ssize_t n = read(sv[1], buffer, sizeof buffer - 1);
  ASSERT_GT(n, 0);
  char* real = realpath(tmp_.Path("work").c_str(), nullptr);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), std::string(real) + "\n");
  free(real);
  close(sv[0]);
  close(sv[1]);

  EXPECT_EQ(SystemChildRunner(path_, "no-such-shell").RunShell(ShellLaunch{}), kChildNotStarted);
}

TEST(FakeChildRunner, RecordsCommandsAndPlaysScripts) {
  TempDir tmp;
  FakeChildRunner runner;
  // The callback stands in for the child's work on disk: it writes the second word, "data", into
  // the packet file, where the test reads it back.
  runner.Script(ChildScript{0, "packing\n",
                            [&](const ChildLaunch& childLaunch) { tmp.WriteFile("PKT.QWK", childLaunch.argv[1]); }});
  runner.Script(ChildScript{7, "", nullptr});

  std::string out;
  int polls = 0;
  ChildHooks hooks{[&](std::string_view b) { out.append(b); }, [&] { ++polls; }, nullptr};
  EXPECT_EQ(runner.Run(ChildLaunch{Words({"zip", "data"}), "/work", -1, -1, -1}, hooks), 0);
  EXPECT_EQ(tmp.ReadFile("PKT.QWK"), "data");
  EXPECT_EQ(out, "packing\n");
  EXPECT_EQ(polls, 1);
  EXPECT_EQ(runner.Run(ChildLaunch{Words({"sz", "PKT.QWK"}), "/work", 5, 5, -1}, hooks), 7);
  EXPECT_EQ(runner.RunShell(ShellLaunch{"/home", -1}), 0);  // scripts used up

  // Shell launches are recorded in the same list as commands, in call order, and a run with no
  // script left is recorded too.
  ASSERT_EQ(runner.runs().size(), 3u);
  EXPECT_EQ(runner.runs()[1].argv, Words({"sz", "PKT.QWK"}));
  EXPECT_EQ(runner.runs()[1].stdinFd, 5);
  EXPECT_EQ(runner.runs()[1].stderrFd, -1);
  EXPECT_TRUE(runner.runs()[2].shell);
  EXPECT_EQ(runner.runs()[2].workDir, "/home");
}

}  // namespace
}  // namespace tw
