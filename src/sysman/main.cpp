// The sysop's manager: the full-screen program on the sysop's terminal, or
// one of its commands without a screen (`sysman check` reports on the
// board's files, `sysman rebuild-dupes` rebuilds the duplicate indexes).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/kit_terminal.h"
#include "kit/window_kit.h"
#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/sysop_terminal.h"
#include "platform/terminal_caps.h"
#include "sysman/manager_session.h"
#include "sysman/manager_startup.h"
#include "sysman/rebuild_dupes_command.h"
#include "sysman/board_check.h"

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

int Check(const std::vector<std::string>& args) {
  tw::DosFileSystem fs = tw::DosFileSystem::FromEnvironment();
  return tw::RunBoardCheck(args, fs, stdout, stderr);
}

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

int FullScreen(const std::vector<std::string>& args) {
  if (!isatty(STDIN_FILENO)) {
    std::fputs(
        "sysman: standard input is not a terminal; the manager's screens need one\n"
        "(sysman check reports on the board without one)\n",
        stderr);
    return 1;
  }
  tw::DosFileSystem fs = tw::DosFileSystem::FromEnvironment();
  tw::SystemClock clock;
  tw::SystemChildRunner children = tw::SystemChildRunner::FromEnvironment();
  int terminalFd = tw::OpenSysopTerminal();
  if (terminalFd < 0) terminalFd = STDIN_FILENO;

  int code = 0;
  {
    tw::KitTerminal terminal(terminalFd, {Env("TERM"), tw::LocaleIsUtf8()});
    tw::WindowKit kit(terminal, clock);
    tw::ManagerSession session(kit, fs, children);
    session.terminalFd = terminalFd;
    tw::ParseManagerArguments(args, session);
    if (tw::Status failed = tw::LoadManagerFiles(session, {Env("BOX"), Env("VISUAL"), Env("EDITOR")}); !failed.ok()) {
      code = failed.failure().exitCode;
      std::string text = failed.failure().text;
      // Shown once the terminal is given back.
      terminal.Release();
      std::fputs(text.c_str(), stderr);
      if (!text.empty() && text.back() != '\n') std::fputc('\n', stderr);
      return code;
    }
    try {
      tw::RunManagerScreens(session);
    } catch (const tw::KitEnd& end) {
      code = end.exitCode;
    }
  }
  if (code == tw::kExitInterrupted || code == tw::kExitTerminated) {
    std::fputs("sysman: stopped; changes not saved were lost\n", stderr);
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty()) {
    for (const Command& command : kCommands) {
      if (args[0] == command.name) return command.run({args.begin() + 1, args.end()});
    }
  }
  return FullScreen(args);
}
