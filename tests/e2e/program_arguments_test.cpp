// What each program does with its command line before anything else: a sole
// --help or --version is answered on standard output without a file read or
// a call started; every other argument of the door and the manager is ignored
// as before, and the manager says why in one line whenever it exits with a failure.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/program_run.h"
#include "test_support/temp_dir.h"

namespace tw {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// A node directory whose host files are FIFOs: a program that opens one to
// read it waits there (or is refused), so it cannot answer with exit 0.
void MakeTrapNode(const TempDir& dir) {
  for (const char* name : {"PCBOARD.DAT", "PCBOARD.SYS", "USERS.SYS", "TARNWICK.DAT", "TARNWICK.CFG"}) {
    ASSERT_EQ(mkfifo(dir.Path(name).c_str(), 0600), 0) << name;
  }
}

TEST(ProgramArguments, HelpAndVersionAreAnsweredWithoutAFileRead) {
  struct Case {
    const char* program;
    const char* argument;
    const char* startsWith;
  };
  const Case cases[] = {
      {"tarnwick", "--help", "Usage: tarnwick"},  {"tarnwick", "--version", "tarnwick 2.00"},
      {"sysman", "--help", "Usage: sysman"},      {"sysman", "--version", "sysman 2.00"},
      {"mkboard", "--help", "Usage: mkboard"},    {"mkboard", "--version", "mkboard 2.00"},
      {"hostdump", "--help", "Usage: hostdump"},  {"hostdump", "--version", "hostdump 2.00"},
  };
  TempDir node;
  MakeTrapNode(node);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.argument);
    // A line the door would open if it started a call.
    ProgramResult r = RunProgram(node.root(), {ProgramPath(c.program), c.argument},
                                 {{"TARNWICK_DRIVE_C", node.root()}, {"TARNWICK_PORT", node.Path("PCBOARD.SYS")}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.out, StartsWith(c.startsWith));
    EXPECT_EQ(r.err, "");
  }
}

TEST(ProgramArguments, OtherArgumentsOfTheDoorAndTheManagerAreIgnored) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;  // what the program does with no arguments at all, here
    const char* says;
  };
  const Case cases[] = {
      // No PCBOARD.DAT: the door starts the call and ends it with 3.
      {{"tarnwick"}, 3, "Error opening PCBOARD.DAT"},
      {{"tarnwick", "1", "/srv/bbs/c/PCB/NODE1"}, 3, "Error opening PCBOARD.DAT"},
      {{"tarnwick", "--help", "1"}, 3, "Error opening PCBOARD.DAT"},
      {{"tarnwick", "--frobnicate"}, 3, "Error opening PCBOARD.DAT"},
      // Standard input is no terminal: the manager's screens refuse.
      {{"sysman"}, 1, "sysman: standard input is not a terminal"},
      {{"sysman", "--frobnicate"}, 1, "sysman: standard input is not a terminal"},
      {{"sysman", "--version", "-B"}, 1, "sysman: standard input is not a terminal"},
  };
  TempDir empty;
  for (const Case& c : cases) {
    std::vector<std::string> argv = c.args;
    SCOPED_TRACE(::testing::PrintToString(argv));
    argv[0] = ProgramPath(argv[0]);
    ProgramResult r = RunProgram(empty.root(), argv, {{"TARNWICK_DRIVE_C", empty.root()}});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_THAT(r.err + r.out, HasSubstr(c.says));
    EXPECT_EQ(r.out.find("Usage:"), std::string::npos);
  }
}

TEST(ProgramArguments, EveryFailingExitOfTheManagerSaysWhyInOneLine) {
  TempDir empty;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool onTerminal;
  };
  const Case cases[] = {
      {"no terminal", {}, false},
      {"no PCBOARD.DAT", {}, true},
      {"rebuild-dupes without PCBOARD.DAT", {"rebuild-dupes"}, false},
      {"check without PCBOARD.DAT", {"check"}, false},
      {"check with an argument it does not take", {"check", "--frobnicate"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv = {ProgramPath("sysman")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ProgramResult r = c.onTerminal ? RunProgramOnPty(empty.root(), argv, {{"TARNWICK_DRIVE_C", empty.root()}})
                                   : RunProgram(empty.root(), argv, {{"TARNWICK_DRIVE_C", empty.root()}});
    EXPECT_NE(r.exitCode, 0);
    // On a terminal only what follows the screen's restore counts.
    const std::string said = c.onTerminal ? r.out.substr(std::min(r.out.rfind("sysman: "), r.out.size())) : r.err;
    EXPECT_THAT(said, StartsWith("sysman: ")) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}

}  // namespace
}  // namespace tw
