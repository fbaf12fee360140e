// The ways a real caller and a real host end a call during D, with the real
// door on a pty: the caller hangs up at the question, the host stops the
// door there, writes fail past 150,000 bytes (a quota, as `ulimit -f` sets
// it), and no archiver is on PATH. The stored record, the message bases, the
// caller log and the work directory afterwards are what a call without a
// delivered packet leaves. (The same and the sysop's keys, timeouts and the
// time limit as whole calls in-process: download_endings_test.cpp.)
#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e/door_run.h"
#include "shared/door_config.h"
#include "shared/host_config.h"
#include "shared/user_file.h"

namespace tw {
namespace {

using ::testing::HasSubstr;

constexpr char kQuestion[] = "[Y]es, [N]o, [G]oodbye When Done? ";

struct PtyEnding {
  const char* name;
  std::string ulimitBlocks;                  // writes fail past this many 512-byte blocks ("" = none)
  bool noArchiver = false;                   // PATH holds no archiver
  std::function<void(DoorRun&)> atQuestion;  // nullptr: the question is not reached
  bool backAtThePrompt = false;              // the call goes on: the caller says goodbye
};

TEST(CallEndsDuringDownloadOnPty, StoredRecordBasesLogAndWorkDirectory) {
  const PtyEnding endings[] = {
      {"hang-up at the question", "", false, [](DoorRun& r) { r.door->HangUp(); }},
      {"SIGTERM at the question", "", false, [](DoorRun& r) { kill(r.door->pid(), SIGTERM); }},
      {"writes fail past 150,000 bytes", "293", false, nullptr, true},
      {"no archiver on PATH", "", true, [](DoorRun& r) { r.door->Send("y\r"); }, true},
  };
  if (!HaveProgram("7zz")) GTEST_SKIP() << "needs 7zz";
  for (const PtyEnding& e : endings) {
    SCOPED_TRACE(e.name);
    BoardOptions o = RemoteCallerBoard();
    o.graphics = false;
    o.messagesPerConference = 120;  // a packet of some 200 messages: well past 150,000 bytes
    o.linesPerMessage = 12;
    o.compressCommand = "7zz a -tzip -mx=1 -bso0 -bsp0";  // an archiver that can be missing
    DoorRun run(o);
    HostUserData before;
    ASSERT_TRUE(run.ReadStoredUser(before));
    std::vector<std::string> bases;
    for (const BoardConference& c : run.layout.conferences) bases.push_back(ReadHostFile(c.messageBaseHost));

    std::map<std::string, std::string> env;
    for (const auto& [k, v] : run.layout.environment) env[k] = v;
    env["TARNWICK_PORT"] = "stdio";
    if (e.noArchiver) {
      run.tmp.MakeDir("nothing");
      env["PATH"] = run.tmp.Path("nothing");
    }
    const std::string door = std::string(TW_BIN_DIR) + "/tarnwick";
    std::vector<std::string> argv = {door};
    if (!e.ulimitBlocks.empty()) argv = {"/bin/sh", "-c", "ulimit -f " + e.ulimitBlocks + "; exec " + door};
    run.door = std::make_unique<PtySession>(argv, env, run.layout.nodeDir);

    ASSERT_TRUE(run.door->WaitFor(kPause)) << run.door->Output();
    ASSERT_TRUE(run.Type("\r", kPrompt));
    if (e.atQuestion) {
      ASSERT_TRUE(run.Type("d\r", kQuestion, 30000)) << run.door->SinceMark();
      run.door->Mark();
      e.atQuestion(run);
    } else {
      run.door->Mark();
      run.door->Send("d\r");
    }
    if (e.backAtThePrompt) {
      ASSERT_TRUE(run.door->WaitFor("Error Creating Packet!", 30000)) << run.door->SinceMark();
      ASSERT_TRUE(run.door->WaitFor(kPause));
      ASSERT_TRUE(run.Type("\r", kPrompt));
      run.door->Send("g\r");
    }
    EXPECT_EQ(run.door->Wait(30000), 0);

    HostUserData after;
    ASSERT_TRUE(run.ReadStoredUser(after));
    for (int c = 0; c < after.header.conferenceAreas; ++c) EXPECT_EQ(after.Pointer(c), before.Pointer(c)) << c;
    EXPECT_EQ(after.user.MessagesRead(), before.user.MessagesRead());
    EXPECT_EQ(after.tpa.PacketsReceived(), before.tpa.PacketsReceived());
    for (size_t c = 0; c < bases.size(); ++c) {
      EXPECT_EQ(ReadHostFile(run.layout.conferences[c].messageBaseHost), bases[c]) << "conference " << c;
    }
    const std::string log = run.CallerLog();
    EXPECT_THAT(log, HasSubstr("Off Thru Tarnwick Door")) << log;
    EXPECT_THAT(log, HasSubstr(std::string(62, '*')));
    EXPECT_FALSE(std::filesystem::exists(run.layout.driveC + "/TWORK"));
  }
}

// A hung transfer program (here one that never ends) and a caller who hangs
// up meanwhile: the door ends the program's group, and the call ends as for
// a lost carrier, with nothing delivered.
TEST(HungChildOnPty, TheCallerHangingUpEndsTheProgramAndTheCall) {
  if (!HaveProgram("7zz")) GTEST_SKIP() << "needs 7zz";
  BoardOptions o = RemoteCallerBoard();
  o.graphics = false;
  DoorRun run(o);
  DosFileSystem board = BoardFiles(run.layout);
  HostConfig host;
  ASSERT_TRUE(ReadHostConfig(board, host).ok());
  DoorConfig config;
  ASSERT_TRUE(LoadConfig(board, host.homePath, host.highestConference, ConfigUser::kManager, config).ok());
  // Deaf to the hang-up's SIGHUP too, as a hung program may be.
  for (ProtocolEntry& p : config.protocols) p.transmitCommand = "nohup sleep 600";
  ASSERT_TRUE(SaveConfig(board, config).ok());
  HostUserData before;
  ASSERT_TRUE(run.ReadStoredUser(before));

  PtySession& door = run.Start();
  ASSERT_TRUE(door.WaitFor(kPause)) << door.Output();
  ASSERT_TRUE(run.Type("\r", kPrompt));
  ASSERT_TRUE(run.Type("d\r", kQuestion, 30000)) << door.SinceMark();
  ASSERT_TRUE(run.Type("y\r", kTransferReady, 30000)) << door.SinceMark();
  door.Drain(500);  // the program is running
  door.HangUp();
  EXPECT_EQ(door.Wait(15000), 0);  // not the 600 seconds of the program
  const std::string log = run.CallerLog();
  EXPECT_THAT(log, HasSubstr("nohup Stopped: Lost Carrier...")) << log;
  EXPECT_THAT(log, HasSubstr("Aborted using"));
  EXPECT_THAT(log, HasSubstr("Off Thru Tarnwick Door"));
  HostUserData after;
  ASSERT_TRUE(run.ReadStoredUser(after));
  for (int c = 0; c < after.header.conferenceAreas; ++c) EXPECT_EQ(after.Pointer(c), before.Pointer(c)) << c;
}

}  // namespace
}  // namespace tw
