/*
 * Ends calls in the ways the door knows and checks what is left behind: the caller log, the user
 * record, the PCBOARD.SYS drop file, the work directory and the line. The fixture starts its clock
 * at 12:00 on 12-22-26, and the tests move it on to get known minutes. Ending a call runs inside
 * RunToEnd, which hands the exit code back to the test, so the files can be read afterwards.
 */
#include "door/call/caller_log.h"
#include "door/call/logoff.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "door/call/call_monitor.h"
#include "door/call/fatal_exit.h"
#include "door/call/work_dir.h"
#include "shared/day_number.h"
#include "shared/user_file.h"
#include "test_support/door_fixture.h"

namespace tw {
namespace {

using ::testing::HasSubstr;

class LogoffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.WriteUserFile();
    f.tmp.WriteFile("c/PCB/NODE1/PCBOARD.SYS", std::string(142, '\0'));
    f.tmp.WriteFile("c/PCB/GOODBYE", "@X0FSee you soon\n");
    f.call.host.goodbyeFile = "C:\\PCB\\GOODBYE";
    EnterWorkDir(f.call);
    // Written once the work directory has been entered, so that logoff has a file to clear away
    // before it can remove the directory.
    f.tmp.WriteFile("c/TWORK/MESSAGES.DAT", "x");
  }
  // Cuts the log into its 64-byte records, line ends included. A partial record at the end is not
  // returned, but fails the test through the size check.
  std::vector<std::string> LogLines() {
    std::string log = f.CallerLog();
    std::vector<std::string> lines;
    for (size_t i = 0; i + 64 <= log.size(); i += 64) lines.push_back(log.substr(i, 64));
    EXPECT_EQ(log.size() % 64, 0u);
    return lines;
  }
  DoorFixture f;
};

TEST_F(LogoffTest, GoodbyeRecordsTheCallAndHangsUp) {
  FakeCallerLine& line = f.UseRemoteLine();
  // Twelve minutes from 12:00 give the 12:12 in the log and the user record; added to the 5
  // minutes already used today they make 17.
  f.clock.AdvanceSeconds(12 * 60);
  f.call.user.user.SetMinutesToday(5);
  EXPECT_EQ(f.RunToEnd([&] { Logoff(f.call, LogoffMode::kGoodbye); }), 0);

  std::string out = line.output();
  EXPECT_THAT(out, HasSubstr("Thanks for Using Tarnwick..."));
  EXPECT_THAT(out, HasSubstr("See you soon"));
  EXPECT_THAT(out, HasSubstr("Minutes Used: 12\r\n\r\nThanks for Calling, John caller\r\n"));
  EXPECT_EQ(line.stats.dtrDrops, 1);

  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 3u);
  // 6 blanks, 16 characters of text, 40 blanks of padding and CR LF: 64 bytes.
  EXPECT_EQ(lines[0], "      Minutes Used: 12" + std::string(40, ' ') + "\r\n");
  EXPECT_EQ(lines[1].substr(0, 50), "12-22-26 (12:12)  JOHN CALLER Off Thru Tarnwick Do");
  EXPECT_EQ(lines[2], std::string(62, '*') + "\r\n");

  HostUserData back;
  ASSERT_TRUE(ReadUserFile(f.fs, "C:\\PCB\\NODE1", back).ok());
  EXPECT_EQ(back.user.LastDateOn(), DayNumber(12, 22, 126));
  EXPECT_EQ(back.user.LastTimeOn(), "12:12");
  EXPECT_EQ(back.user.MinutesToday(), 17);

  std::string drop = f.tmp.ReadFile("c/PCB/NODE1/PCBOARD.SYS");
  // Goodbye blanks bytes 9 to 127 of the drop file; the bytes around them are not checked here.
  EXPECT_EQ(drop.substr(9, 119), std::string(119, ' '));
  // The work directory is emptied and removed.
  EXPECT_FALSE(f.tmp.Exists("c/TWORK"));
}

// Every way out leaves the door's record files the same way: flushed, then closed.
TEST_F(LogoffTest, EveryWayOutFlushesAndClosesTheDoorsFiles) {
  const struct {
    const char* what;
    std::function<void(DoorCall&)> end;
  } ways[] = {
      {"goodbye", [](DoorCall& c) { Logoff(c, LogoffMode::kGoodbye); }},
      {"quit", [](DoorCall& c) { Logoff(c, LogoffMode::kQuit); }},
      {"fatal exit", [](DoorCall& c) { FatalExit(c); }},
      {"lost carrier", [](DoorCall& c) { CarrierLost(c); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    // A call can end only once, so each way out gets a fixture of its own instead of the shared
    // one.
    DoorFixture g;
    g.WriteUserFile();
    g.tmp.WriteFile("c/PCB/NODE1/PCBOARD.SYS", std::string(142, '\0'));
    g.tmp.WriteFile("c/PCB/NODE1/KEEP.DAT", "");
    RecordFile file = OpenRecordFile(g.call.records, g.fs, "KEEP.DAT", 10, 5);
    ASSERT_TRUE(file.IsOpen());
    WriteRecord(file, "12345");
    g.RunToEnd([&] { way.end(g.call); });
    EXPECT_EQ(g.call.records.OpenCount(), 0);
    // The handle is still in scope, so it was closed by the way out and not by its own destructor.
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(g.tmp.ReadFile("c/PCB/NODE1/KEEP.DAT"), "12345");
  }
}

TEST_F(LogoffTest, QuitLeavesNoLogLinesAndKeepsTheDropFile) {
  FakeCallerLine& line = f.UseRemoteLine();
  f.call.drop.SetNextCallerFlag('N');
  EXPECT_EQ(f.RunToEnd([&] { Logoff(f.call, LogoffMode::kQuit); }), 0);
  EXPECT_THAT(line.output(), HasSubstr("Returning to PCBoard..."));
  EXPECT_EQ(line.stats.dtrDrops, 0);
  EXPECT_TRUE(LogLines().empty());
  // SetUp filled this file with zero bytes, so the 'N' at offset 8 and the "Local" at 18 show that
  // quitting wrote the call's data into it.
  std::string drop = f.tmp.ReadFile("c/PCB/NODE1/PCBOARD.SYS");
  EXPECT_EQ(drop[8], 'N');
  EXPECT_EQ(drop.substr(18, 5), "Local");
}

TEST_F(LogoffTest, CallAcrossMidnightCountsTodayFromMidnight) {
  // The call runs from 23:50 to 00:20. Only the 20 minutes after midnight count for the new day:
  // the 5 stored ones belong to the day before, and adding them would give 25.
  f.clock.SetLocal({2026, 12, 22, 23, 50, 0});
  f.call.drop.SetU16(drop_field::kLogonMinute, 23 * 60 + 50);
  f.call.user.user.SetMinutesToday(5);
  f.clock.AdvanceSeconds(30 * 60);
  EXPECT_EQ(f.RunToEnd([&] { Logoff(f.call, LogoffMode::kGoodbye); }), 0);
  HostUserData back;
  ASSERT_TRUE(ReadUserFile(f.fs, "C:\\PCB\\NODE1", back).ok());
  EXPECT_EQ(back.user.MinutesToday(), 20);
}

TEST_F(LogoffTest, MultiNodeLogoffLineNamesTheNodeAndSysop) {
  f.call.host.flags |= HostConfig::kMultiNode;
  f.call.host.nodeNumber = 3;
  f.call.state.sysopCaller = true;
  // The node number stands between the two blanks that a single node's line has after the time. A
  // sysop is logged as SYSOP until the flag below asks for the real name.
  EXPECT_EQ(FormatLogoffText(f.call), "12-22-26 (12:00) (3) SYSOP Off Thru Tarnwick Door");
  f.call.host.flags |= HostConfig::kUseRealSysopName;
  EXPECT_EQ(FormatLogoffText(f.call), "12-22-26 (12:00) (3) JOHN CALLER Off Thru Tarnwick Door");
}

TEST_F(LogoffTest, EventDueRenamesEventFileAfterGoodbye) {
  f.tmp.WriteFile("c/PCB/NODE1/EVENT.SYS", "event");
  f.call.host.flags |= HostConfig::kEventActive;
  // One minute after the clock's start, so the event is still ahead when logoff begins.
  f.call.host.eventTime = 12 * 60 + 1;
  EXPECT_EQ(f.RunToEnd([&] { Logoff(f.call, LogoffMode::kGoodbye); }), 0);
  EXPECT_TRUE(f.tmp.Exists("c/PCB/NODE1/EVENT.BAT"));
  EXPECT_THAT(f.CallerLog(), HasSubstr("Scheduled Event ran at 12:01"));
}

}  // namespace
}  // namespace tw
