// The real `sysman check` on boards from the board builder, as a sysop or
// an install script runs it: one fault planted per case, each found as one
// line naming the file, and the exit code cron and scripts go by.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>

#include "e2e/door_run.h"

namespace tw {
namespace {

using ::testing::HasSubstr;

// The programs of the board's archiver and protocols, as stubs, so the check
// finds them on a PATH of the test's own whatever the machine has.
constexpr const char* kBoardPrograms[] = {"7zz", "sb", "rb", "sz", "rz"};

struct CheckBoard {
  CheckBoard() : run(Options(), false) {
    const BoardLayout& l = run.layout;
    run.tmp.MakeDir("bin");
    for (const char* program : kBoardPrograms) {
      run.tmp.WriteFile(std::string("bin/") + program, "#!/bin/sh\nexit 0\n");
      chmod(run.tmp.Path(std::string("bin/") + program).c_str(), 0755);
    }
    // The modes the hosting guide asks for, whatever the builder made.
    chmod(l.driveC.c_str(), 02770);
    chmod(MessageDir().c_str(), 02770);
    for (const BoardConference& c : l.conferences) {
      chmod(c.messageBaseHost.c_str(), 0660);
      chmod((c.messageBaseHost + ".NDX").c_str(), 0660);
    }
    WriteMounts("28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n");
  }
  static BoardOptions Options() {
    BoardOptions o;
    o.conferences = 4;
    o.messagesPerConference = 2;
    return o;
  }
  std::string MessageDir() const {
    return std::filesystem::path(run.layout.conferences.front().messageBaseHost).parent_path().string();
  }
  std::string Root() const { return std::filesystem::canonical(run.layout.root).string(); }
  void WriteMounts(const std::string& table) { run.tmp.WriteFile("mounts", table); }
  // The board's directory as a mount of its own: "cifs //nas/bbs rw,nobrl".
  void MountBoardAs(const std::string& typeSourceOptions) {
    WriteMounts("28 1 254:0 / / rw - ext4 /dev/vda rw\n40 28 0:50 / " + Root() + " rw,relatime - " + typeSourceOptions +
                "\n");
  }

  // Exit code and what it printed.
  std::pair<int, std::string> Check() {
    auto sysman =
        run.StartProgram("sysman", {"check", "--path", run.tmp.Path("bin"), "--mounts", run.tmp.Path("mounts")});
    int code = sysman->Wait();
    return {code, sysman->Output()};
  }

  DoorRun run;
};

// The lines that report something wrong.
std::vector<std::string> Findings(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("PROBLEM ", 0) == 0 || line.rfind("WARNING ", 0) == 0) lines.push_back(line);
  }
  return lines;
}

TEST(ManagerCheck, ACleanBoardPasses) {
  CheckBoard b;
  auto [code, out] = b.Check();
  EXPECT_EQ(code, 0) << out;
  EXPECT_TRUE(Findings(out).empty()) << out;
  EXPECT_THAT(out, HasSubstr("PATH:          " + b.run.tmp.Path("bin") + " (--path)")) << out;
  EXPECT_THAT(out, HasSubstr("account:       ")) << out;
  EXPECT_THAT(out, HasSubstr("conferences:   4")) << out;
  EXPECT_THAT(out, HasSubstr("found 7zz: " + b.run.tmp.Path("bin") + "/7zz")) << out;
  EXPECT_THAT(out, HasSubstr("locks work on this machine in " + b.MessageDir())) << out;
  EXPECT_THAT(out, HasSubstr("No problems found.")) << out;
  // The lock test leaves nothing beside the bases.
  for (const auto& entry : std::filesystem::directory_iterator(b.MessageDir())) {
    EXPECT_EQ(entry.path().filename().string().find("TWLOCK"), std::string::npos) << entry.path();
  }
}

TEST(ManagerCheck, EachPlantedFaultIsOneLine) {
  struct Case {
    const char* name;
    std::function<void(CheckBoard&)> plant;
    std::function<std::vector<std::string>(const CheckBoard&)> expected;  // in the one line
  };
  const Case cases[] = {
      {"missing directory", [](CheckBoard& b) { std::filesystem::remove_all(b.run.layout.driveC + "/PCB/HELP"); },
       [](const CheckBoard& b) {
         return std::vector<std::string>{"PROBLEM " + b.run.layout.driveC + "/PCB/HELP",
                                         "no such directory (the help files directory)", "fix: create it"};
       }},
      {"missing base", [](CheckBoard& b) { std::remove(b.run.layout.conferences[1].messageBaseHost.c_str()); },
       [](const CheckBoard& b) {
         return std::vector<std::string>{"PROBLEM " + b.run.layout.conferences[1].messageBaseHost,
                                         "no such file (the message base of conference 1", "fix: restore the base"};
       }},
      {"archiver not on the given PATH", [](CheckBoard& b) { std::remove(b.run.tmp.Path("bin/7zz").c_str()); },
       [](const CheckBoard&) {
         return std::vector<std::string>{"PROBLEM 7zz: not found in the PATH above",
                                         // The board packs with INTERNAL: only unpacking needs 7zz.
                                         "(the uncompress command of method 1 (ZIP))",
                                         "fix: install it"};
       }},
      {"work drive mode", [](CheckBoard& b) { chmod(b.run.layout.driveC.c_str(), 0755); },
       [](const CheckBoard& b) {
         return std::vector<std::string>{"PROBLEM " + b.run.layout.driveC + ": the work drive C:", "has mode 0755",
                                         "fix: chmod 2770 " + b.run.layout.driveC};
       }},
      {"base on CIFS with nobrl", [](CheckBoard& b) { b.MountBoardAs("cifs //nas/bbs rw,vers=3.0,nobrl"); },
       [](const CheckBoard& b) {
         return std::vector<std::string>{"WARNING " + b.Root() + " (cifs //nas/bbs)", "with nobrl",
                                         "fix: remount without nobrl"};
       }},
      {"base on NFS with nolock", [](CheckBoard& b) { b.MountBoardAs("nfs nas:/bbs rw,vers=3,nolock"); },
       [](const CheckBoard& b) {
         return std::vector<std::string>{"WARNING " + b.Root() + " (nfs nas:/bbs)", "with nolock",
                                         "fix: remount without nolock"};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckBoard b;
    c.plant(b);
    auto [code, out] = b.Check();
    EXPECT_EQ(code, 1) << out;
    std::vector<std::string> found = Findings(out);
    ASSERT_EQ(found.size(), 1u) << out;
    for (const std::string& part : c.expected(b)) EXPECT_THAT(found[0], HasSubstr(part)) << out;
    EXPECT_THAT(out, HasSubstr("sysman: check found ")) << out;  // the line on standard error
  }
}

TEST(ManagerCheck, MissingHostConfigurationEndsWithItsExitCode) {
  BoardOptions o;
  o.conferences = 1;
  o.messagesPerConference = 0;
  DoorRun run(o, false);
  std::remove(run.layout.hostConfig.c_str());
  auto sysman = run.StartProgram("sysman", {"check"});
  EXPECT_EQ(sysman->Wait(), 3) << sysman->Output();
}

}  // namespace
}  // namespace tw
