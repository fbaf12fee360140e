// Programs the door starts: archivers, transfer protocols and the sysop's
// shell. No command interpreter is involved: a command line is split into
// words and the first word names the program.
//
// The program is looked for along PATH only, in its absolute entries: never
// in the current or work directory, which after a reply upload holds files
// the caller sent. A first word with a slash must be an absolute path.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

inline constexpr int kChildNotStarted = -1;
inline constexpr size_t kMaxCommandWords = 40;
inline constexpr int kChildPollMs = 50;

// The words of a command line, split at blanks and tabs; a run of blanks
// gives no empty word. Empty when the line has no words or more than
// maxWords (a longer command is refused rather than cut short).
std::vector<std::string> SplitCommandLine(std::string_view text, size_t maxWords = kMaxCommandWords);

// The program file for a command's first word: an absolute path is taken as
// it is, a bare name is searched in the absolute entries of pathList (a PATH
// value; empty and relative entries are skipped). Empty when there is no
// such executable file, or when the word is a relative path with a slash.
std::string FindProgram(std::string_view word, std::string_view pathList);

// Every child runs in a process group of its own, so that ending it ends what
// it started and never the door. When its standard input is the door's
// controlling terminal (a transfer on the caller's line as "stdio"), its
// group is the terminal's foreground group for the run (or rz and sz stop at
// their first change of the terminal), and the door takes the terminal back
// afterwards, ignoring SIGTTOU meanwhile.
//
// One child program. A descriptor of -1 takes the default: standard input
// from /dev/null, standard output and error into the pipe that the door
// reads while it waits (ChildHooks::onOutput). A transfer protocol gets the
// caller's line as standard input and output and keeps only standard error
// on the pipe.
struct ChildLaunch {
  std::vector<std::string> argv{};  // argv[0] names the program
  std::string workDir{};            // host directory it runs in; empty: the door's own
  int stdinFd = -1;
  int stdoutFd = -1;
  int stderrFd = -1;
  int workDirFd = -1;  // a directory descriptor it runs in (fchdir); wins over workDir
  // Bytes: the largest file the child may write (its file-size limit, with
  // SIGXFSZ at its default, so a write past it ends the child), and no core
  // file. 0: no limit.
  int64_t fileSizeLimit = 0;
};

// A child that writes past its file-size limit ends by this signal.
inline constexpr int kChildFileTooLarge = 128 + SIGXFSZ;

struct ChildHooks {
  std::function<void(std::string_view bytes)> onOutput;  // the child's output as it comes
  std::function<void()> onPoll;                          // about every kChildPollMs while waiting
  // Asked after each onPoll: true ends the child's process group (SIGTERM,
  // then SIGKILL after kChildEndGraceMs); the wait goes on until it has
  // ended, and what it left in its group is killed then.
  std::function<bool()> endChild;
};
inline constexpr int kChildEndGraceMs = 1000;

// The sysop's shell runs in the foreground on the sysop's terminal.
struct ShellLaunch {
  std::string workDir{};  // empty: the door's own
  int terminalFd = -1;    // the terminal; -1: the door's standard input, output and error
  int workDirFd = -1;     // wins over workDir
};

class ChildRunner {
 public:
  virtual ~ChildRunner() = default;
  // The exit status (0 = success, 128 + n for a child ended by signal n), or
  // kChildNotStarted when the program is not found or cannot be started.
  virtual int Run(const ChildLaunch& childLaunch, const ChildHooks& hooks) = 0;
  // Same results; waits for the shell without hooks.
  virtual int RunShell(const ShellLaunch& childLaunch) = 0;
  // A program in the foreground on the sysop's terminal, as the shell runs
  // (the manager's editor); argv[0] is looked for as Run looks.
  virtual int RunOnTerminal(const std::vector<std::string>& argv, const ShellLaunch& where) = 0;
};

// The shell command: COMSPEC when set and not empty, else SHELL, else /bin/sh.
std::string ChooseShell(const char* comspec, const char* shell);

class SystemChildRunner : public ChildRunner {
 public:
  // pathList: the search path (PATH); shellCommand: the sysop's shell.
  SystemChildRunner(std::string pathList, std::string shellCommand);
  // PATH (or /usr/local/bin:/usr/bin:/bin when unset), COMSPEC and SHELL.
  static SystemChildRunner FromEnvironment();

  int Run(const ChildLaunch& childLaunch, const ChildHooks& hooks) override;
  int RunShell(const ShellLaunch& childLaunch) override;
  int RunOnTerminal(const std::vector<std::string>& argv, const ShellLaunch& where) override;

  const std::string& PathList() const { return pathList_; }

 private:
  std::string pathList_;
  std::string shellCommand_;
};

// What a fake child did, for tests of the door.
struct ChildRecord {
  std::vector<std::string> argv;
  std::string workDir;
  int stdinFd = -1;
  int stdoutFd = -1;
  int stderrFd = -1;
  bool shell = false;  // RunShell (argv empty) or RunOnTerminal
  int workDirFd = -1;
  int64_t fileSizeLimit = 0;
  bool stopped = false;  // ended by endChild
};

// The part a fake child plays: its status, the output it prints, and an
// action run before it "ends" (e.g. an archiver that writes the packet).
struct ChildScript {
  int status = 0;
  std::string output;
  std::function<void(const ChildLaunch&)> action;
  int polls = 1;                                     // how long it "runs": the hooks' polls
  std::function<void(int poll)> eachPoll = nullptr;  // before each poll (a test moves its clock, drops carrier...)
};

class FakeChildRunner : public ChildRunner {
 public:
  // Scripts are used by the following runs in order; a run without one ends with status 0.
  void Script(ChildScript script) { scripts_.push_back(std::move(script)); }
  const std::vector<ChildRecord>& runs() const { return runs_; }

  int Run(const ChildLaunch& childLaunch, const ChildHooks& hooks) override;
  int RunShell(const ShellLaunch& childLaunch) override;
  int RunOnTerminal(const std::vector<std::string>& argv, const ShellLaunch& where) override;

 private:
  ChildScript NextScript();
  std::vector<ChildScript> scripts_;
  size_t nextScript_ = 0;
  std::vector<ChildRecord> runs_;
};

}  // namespace tw
