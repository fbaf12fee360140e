// The sysop's manager: the full-screen program on the sysop's terminal, or
// one of its commands without a screen (`sysman check` reports on the
// board's files, `sysman rebuild-dupes` rebuilds the duplicate indexes).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "kit/kit_terminal.h"
#include "kit/window_kit.h"
#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/sysop_terminal.h"
#include "platform/terminal_caps.h"
#include "shared/program_info.h"
#include "sysman/manager_session.h"
#include "sysman/manager_startup.h"
#include "sysman/rebuild_dupes_command.h"
#include "sysman/board_check.h"

namespace {

// The command names and switches are written out by hand here, so a new entry in kCommands needs
// its line in this text too.
constexpr char kHelp[] =
    "Usage: sysman [-S] [-B]\n"
    "       sysman check [--path LIST] [--mounts FILE]\n"
    "       sysman rebuild-dupes\n"
    "       sysman --help | --version\n"
    "The Tarnwick door's manager: its configuration, the callers' door records and the\n"
    "duplicate indexes. Start it in the node's directory (where PCBOARD.DAT lies) on a\n"
    "terminal of at least 80x25. Other arguments are ignored.\n"
    "\n"
    "  -S, -B         accepted for old batch files; they change nothing on a terminal\n"
    "  check          a report on the board's files, without a screen; exit 1 on a problem\n"
    "  --path LIST    with check: the PATH the node's wrapper gives the door\n"
    "  --mounts FILE  with check: a saved mount table instead of this machine's\n"
    "  rebuild-dupes  rebuilds every duplicate index from the message bases\n"
    "  --help         this text (only as the sole argument)\n"
    "  --version      the version (only as the sole argument)\n"
    "\n"
    "Environment:\n"
    "  TARNWICK_DRIVE_C (any letter A-Z)  the directory that DOS drive C: is\n"
    "  BOX=NO          no frames\n"
    "  VISUAL, EDITOR  the editor for display files\n"
    "\n"
    "Exit codes: 0 when done; otherwise one line on standard error says why.\n";

// One line on standard error for a way out other than 0.
void SayWhy(const std::string& text) {
  // Keeps the promise of one line: a text with a line break is cut before it. Without one, find
  // returns npos and substr takes the whole text.
  std::string line = text.substr(0, text.find('\n'));
  std::fprintf(stderr, "sysman: %s\n", line.c_str());
}

// An unset variable becomes an empty string, the same as one set to nothing. The test is needed
// because a std::string must not be built from a null pointer.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

int Check(const std::vector<std::string>& args) {
  tw::DosFileSystem fs = tw::DosFileSystem::FromEnvironment();
  return tw::RunBoardCheck(args, fs, stdout, stderr);
}

// The arguments are ignored; the parameter is there to fit the function pointer in Command.
int RebuildDupes(const std::vector<std::string>&) {
  tw::DosFileSystem fs = tw::DosFileSystem::FromEnvironment();
  tw::SystemClock clock;
  return tw::RunRebuildDupes(fs, clock, stdout, stderr);
}

// The commands without a screen.
struct Command {
  const char* name;
  int (*run)(const std::vector<std::string>& args);  // the arguments after its name
};
constexpr Command kCommands[] = {
    {"check", Check},
    {"rebuild-dupes", RebuildDupes},
};

// Runs the screens and returns the exit code. The services are declared before the session, which
// keeps references to them and so must be destroyed first.
int FullScreen(const std::vector<std::string>& args) {
  // Tested before anything is opened, so a run from a pipe ends with a plain message and code 1.
  if (!isatty(STDIN_FILENO)) {
    SayWhy("standard input is not a terminal, which the screens need (sysman check needs none)");
    return 1;
  }
  tw::DosFileSystem fs = tw::DosFileSystem::FromEnvironment();
  tw::SystemClock clock;
  tw::SystemChildRunner children = tw::SystemChildRunner::FromEnvironment();
  int terminalFd = tw::OpenSysopTerminal();
  // Standard input can stand in here because it was found to be a terminal above.
  if (terminalFd < 0) terminalFd = STDIN_FILENO;

  // Declared outside the block so that it outlives the terminal objects. They are destroyed at the
  // block's end, before the closing messages go to standard error.
  int code = 0;
  {
    tw::KitTerminal terminal(terminalFd, {Env("TERM"), tw::LocaleIsUtf8()});
    tw::WindowKit kit(terminal, clock);
    tw::ManagerSession session(kit, fs, children);
    session.terminalFd = terminalFd;
    tw::ParseManagerArguments(args, session);
    if (tw::Status failed = tw::LoadManagerFiles(session, {Env("BOX"), Env("VISUAL"), Env("EDITOR")}); !failed.ok()) {
      code = failed.failure().exitCode;
      // Shown once the terminal is given back.
      terminal.Release();
      // This message is written inside the block, where the terminal object still exists, hence
      // the explicit Release before it.
      SayWhy(failed.failure().text);
      return code;
    }
    try {
      // A normal return leaves the code at 0. A KitEnd thrown from deep inside a screen unwinds to
      // here, popping the help scopes on its way, and brings its own code.
      tw::RunManagerScreens(session);
    } catch (const tw::KitEnd& end) {
      code = end.exitCode;
    }
  }
  // Code 0 matches none of these branches and ends without a word.
  if (code == tw::kExitInterrupted || code == tw::kExitTerminated) {
    SayWhy("stopped; changes not saved were lost");
  } else if (code == tw::kExitTerminalGone) {
    SayWhy("the terminal has gone; changes not saved were lost");
  } else if (code != 0) {
    SayWhy("ended with code " + std::to_string(code));
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Answered before a command or the terminal is touched, so help and version need no board and no
  // screen.
  if (std::optional<int> code = tw::AnswerSoleInfoArgument(args, "sysman", kHelp)) return *code;
  if (!args.empty()) {
    for (const Command& command : kCommands) {
      // Only the first argument is compared, and in exact case. "sysman Check" or "sysman -S
      // check" therefore matches nothing here and opens the screens.
      if (args[0] == command.name) return command.run({args.begin() + 1, args.end()});
    }
  }
  return FullScreen(args);
}
