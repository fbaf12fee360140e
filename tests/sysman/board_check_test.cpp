/*
 * Each test sets up a small board in a temporary directory, changes one thing about it, runs
 * CheckBoard and examines the report and the exit code. CheckedBoard pairs the board with the
 * options of the check, and its constructor brings both to a state in which nothing is found.
 * Changes come after that and before the call: EditConfig rewrites the door's configuration, while
 * other tests work on the host files directly. Findings then cuts the report down to its PROBLEM
 * and WARNING lines, so a test can demand one finding and no second one.
 */
#include "sysman/board_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "shared/conference_table.h"
#include "shared/door_config.h"
#include "shared/dupe_index.h"
#include "shared/host_config.h"
#include "tools/built_board.h"

namespace tw {
namespace {

using ::testing::HasSubstr;

// A board as the hosting guide sets it up, its programs as stubs on a PATH
// of the test's own.
struct CheckedBoard {
  CheckedBoard() {
    b.tmp.MakeDir("bin");
    // The stubs only have to be found and be executable. The name sz1 serves the case below whose
    // command begins with sz#N#.
    for (const char* program : {"7zz", "sb", "rb", "sz", "rz", "sz1"}) {
      b.tmp.WriteFile(std::string("bin/") + program, "#!/bin/sh\n");
      chmod(b.tmp.Path(std::string("bin/") + program).c_str(), 0755);
    }
    // chmod sets these bits exactly, whereas a mode given at creation is cut by the umask. The
    // leading 2 is the set-group-ID bit, which on Linux gives new files the directory's group.
    chmod(b.layout.driveC.c_str(), 02770);
    chmod((b.layout.driveC + "/PCB/MSGS").c_str(), 02770);
    for (const BoardConference& c : b.layout.conferences) {
      chmod(c.messageBaseHost.c_str(), 0660);
      chmod((c.messageBaseHost + ".NDX").c_str(), 0660);
    }
    // With a PATH of its own the outcome does not hang on which programs the machine running the
    // test has installed.
    options.pathList = b.tmp.Path("bin");
    options.pathGiven = true;
    // One line in the form of Linux's /proc/self/mountinfo: the root mounted read-write from an
    // ext4 disk.
    options.mountTable = "28 1 254:0 / / rw - ext4 /dev/vda rw\n";
    options.mountSource = "test";
  }
  // Loads the configuration from the board's disk, applies the edit and saves it back, because
  // CheckBoard is handed the file system and not a DoorConfig. A failing ASSERT returns from this
  // function only; the calling test carries on.
  void EditConfig(const std::function<void(DoorConfig&)>& edit) {
    HostConfig host;
    ASSERT_TRUE(ReadHostConfig(b.fs, host).ok());
    DoorConfig config;
    ASSERT_TRUE(LoadConfig(b.fs, host.homePath, host.highestConference, ConfigUser::kManager, config).ok());
    edit(config);
    ASSERT_TRUE(SaveConfig(b.fs, config).ok());
  }
  std::vector<std::string> Findings(const BoardCheckResult& r) const {
    std::vector<std::string> lines;
    std::istringstream in(r.report);
    for (std::string line; std::getline(in, line);) {
      // rfind with position 0 matches only at the start of a line, so a line that mentions PROBLEM
      // further on is not counted.
      if (line.rfind("PROBLEM ", 0) == 0 || line.rfind("WARNING ", 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  // The lambda is called on the spot, so the board exists before the constructor's body uses its
  // layout.
  BuiltBoard b{[] {
    BoardOptions o = SmallBoardOptions();
    o.conferences = 3;
    o.messagesPerConference = 2;
    return o;
  }()};
  BoardCheckOptions options;
};

// What the door would run is looked up as the door looks it up.
TEST(BoardCheck, ProgramsAsTheDoorFindsThem) {
  struct Case {
    const char* name;
    std::function<void(DoorConfig&)> edit;
    const char* finding;  // "" for none
  };
  const Case cases[] = {
      {"the built-in method needs no program",
       [](DoorConfig& c) { c.general.archivers[0].compressCommand = "  INTERNAL  "; }, ""},
      {"the door never unpacks by itself",
       [](DoorConfig& c) { c.general.archivers[0].uncompressCommand = "INTERNAL"; },
       "PROBLEM INTERNAL: not found in the PATH above (the uncompress command of method 1 (ZIP))"},
      {"only the upper-case word is the built-in method",
       [](DoorConfig& c) { c.general.archivers[0].compressCommand = "internal"; },
       "PROBLEM internal: not found in the PATH above (the compress command of method 1 (ZIP))"},
      {"a macro in the first word is filled in first",
       [](DoorConfig& c) { c.protocols[1].transmitCommand = "sz#N# -b #F#"; }, ""},
      {"a relative path is never run", [](DoorConfig& c) { c.protocols[1].receiveCommand = "bin/rz -b"; },
       "PROBLEM bin/rz: a relative path (the receive command of protocol Z (Zmodem))"},
      {"a method with a name and no command",
       [](DoorConfig& c) {
         // Slot 1 is reported as method 2. The uncompress command names a stub that exists, so the
         // empty compress command stays the only finding.
         c.general.archivers[1] = {"ARJ", "", "7zz x"};
       },
       "PROBLEM compression method 2 (ARJ): has no compress command"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new board for each case keeps one edit from adding findings to the next.
    CheckedBoard board;
    board.EditConfig(c.edit);
    BoardCheckResult r = CheckBoard(board.b.fs, board.options);
    std::vector<std::string> found = board.Findings(r);
    if (c.finding[0] == '\0') {
      EXPECT_TRUE(found.empty()) << r.report;
      EXPECT_EQ(r.exitCode, 0);
    } else {
      ASSERT_EQ(found.size(), 1u) << r.report;
      EXPECT_THAT(found[0], HasSubstr(c.finding)) << r.report;
      EXPECT_EQ(r.exitCode, 1);
    }
  }
}

// A duplicate index is optional; one that is there is shared like its base.
TEST(BoardCheck, DuplicateIndexes) {
  CheckedBoard board;
  const std::string dupes = DupeIndexFileName(board.b.layout.conferences[0].messageBaseHost);
  EXPECT_TRUE(board.Findings(CheckBoard(board.b.fs, board.options)).empty());
  // WriteFile takes a path below the temporary root, so the root and the slash after it are cut
  // off: with root /tmp/x, the name /tmp/x/c/MAIN.MDX becomes c/MAIN.MDX.
  board.b.tmp.WriteFile(dupes.substr(board.b.tmp.root().size() + 1), "");
  // 0644 denies the group writing, which the 0660 of the suggested fix grants.
  chmod(dupes.c_str(), 0644);
  BoardCheckResult r = CheckBoard(board.b.fs, board.options);
  std::vector<std::string> found = board.Findings(r);
  ASSERT_EQ(found.size(), 1u) << r.report;
  EXPECT_THAT(found[0], HasSubstr("PROBLEM " + dupes + ": the duplicate index of conference 0"));
  EXPECT_THAT(found[0], HasSubstr("fix: chmod 0660 " + dupes));
}

// A conference without a base path has no messages to check; its base's
// files are not looked for.
TEST(BoardCheck, AConferenceWithoutABasePath) {
  CheckedBoard board;
  const std::string base = board.b.layout.conferences[1].messageBaseHost;
  // With both files gone, a check that still looked for them would have something to report.
  std::remove(base.c_str());
  std::remove((base + ".NDX").c_str());
  {
    // Opening for both reading and writing keeps the file's contents; writing alone would truncate
    // it. The enclosing block closes the stream, so the blanks are on disk before the check reads
    // them.
    std::fstream names(board.b.layout.conferenceFile, std::ios::in | std::ios::out | std::ios::binary);
    // Conference 1 is the second record: skip the 2 bytes at the front, one whole record for
    // conference 0, then go to the field within the record.
    names.seekp(static_cast<std::streamoff>(2 + kConferenceRecordSize + kConfMessageBaseOffset));
    names.write(std::string(kConfMessageBaseField, ' ').data(), kConfMessageBaseField);
  }
  BoardCheckResult r = CheckBoard(board.b.fs, board.options);
  EXPECT_TRUE(board.Findings(r).empty()) << r.report;
  EXPECT_EQ(r.exitCode, 0);
}

// Without the door's configuration no node can start: a problem, not a
// report that ends well.
TEST(BoardCheck, NoConfigurationIsAProblem) {
  CheckedBoard board;
  std::remove(board.b.layout.doorConfig.c_str());
  BoardCheckResult r = CheckBoard(board.b.fs, board.options);
  std::vector<std::string> found = board.Findings(r);
  ASSERT_EQ(found.size(), 1u) << r.report;
  EXPECT_THAT(found[0], HasSubstr("no TARNWICK.DAT here or in the host's home directory"));
  EXPECT_EQ(r.exitCode, 1);
}

}  // namespace
}  // namespace tw
