/*
 * Checks how a call's minutes are counted and run out, how keys from the line and the sysop's
 * keyboard are handled, what ends a call, and how the status line is laid out. The tests set up a
 * call in a DoorFixture, whose clock they set or advance, then feed it keys, signals or a closed
 * keyboard. Where the call is meant to end, RunToEnd runs the code and returns the exit code, and
 * the user file is written beforehand. The results are then read from the line's output, the
 * caller log and the files left behind.
 */
#include "door/call/call_monitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <string>

#include "door/call/output.h"
#include "door/call/status_line.h"
#include "platform/key_decoder.h"
#include "platform/signals.h"
#include "test_support/door_fixture.h"

namespace tw {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// One row of the time table: the call's settings, the local time it is asked at, and the three
// results. Minutes of the day count from midnight, so 23 * 60 + 50 is a logon at 23:50. usedBefore
// is stored negative when earlier calls took time, so it is added to the allowance.
struct TimeCase {
  const char* name;
  int logonMinute;
  LocalTime now;
  int allowed, usedBefore, conference, credit;
  int eventTime, eventMargin;  // eventTime < 0: no event
  bool keepTimeForEvent;
  int expectedUsed, expectedToEvent, expectedLeft;
};

// The minutes left without an event fit allowed + usedBefore + conference + credit - used - 1: the
// plain row gives 60 - 10 - 20 - 1 = 29. Across midnight the logon at minute 1430 and the time at
// minute 10 still make 20 used. With an event at 2:00, a margin of 5 and the time 1:50, 10 - 5 - 1
// = 4 minutes remain, which caps the 29 otherwise left unless the event is kept out. 9999 is the
// result when no event is active.
TEST(CallTime, MinutesUsedToEventAndLeft) {
  const TimeCase cases[] = {
      {"plain", 12 * 60, {2026, 12, 22, 12, 20, 0}, 60, -10, 0, 0, -1, 0, false, 20, 9999, 29},
      {"across midnight", 23 * 60 + 50, {2026, 12, 23, 0, 10, 0}, 60, 0, 0, 0, -1, 0, false, 20, 9999, 39},
      {"credit and conference minutes", 12 * 60, {2026, 12, 22, 12, 0, 0}, 30, 0, 15, 5, -1, 0, false, 0, 9999, 49},
      {"event shortens the call", 1 * 60 + 40, {2026, 12, 22, 1, 50, 0}, 40, 0, 0, 0, 2 * 60, 5, false, 10, 4, 4},
      {"event kept out of the time", 1 * 60 + 40, {2026, 12, 22, 1, 50, 0}, 40, 0, 0, 0, 2 * 60, 5, true, 10, 4, 29},
  };
  for (const auto& c : cases) {
    // A fresh fixture for each row, because the host flags are only ever added to and would carry
    // over into the next one.
    DoorFixture f;
    f.call.drop.SetU16(drop_field::kLogonMinute, static_cast<uint16_t>(c.logonMinute));
    f.call.drop.SetU16(drop_field::kMinutesAllowed, static_cast<uint16_t>(c.allowed));
    // The cast keeps the bit pattern of a negative value, so -10 goes into the 16-bit field as
    // 65526.
    f.call.drop.SetU16(drop_field::kMinutesUsed, static_cast<uint16_t>(c.usedBefore));
    f.call.drop.SetU16(drop_field::kConferenceMinutes, static_cast<uint16_t>(c.conference));
    f.call.drop.SetCreditMinutes(static_cast<int16_t>(c.credit));
    if (c.eventTime >= 0) {
      f.call.host.flags |= HostConfig::kEventActive;
      f.call.host.eventTime = static_cast<int16_t>(c.eventTime);
      f.call.host.eventMargin = static_cast<int16_t>(c.eventMargin);
    }
    if (c.keepTimeForEvent) f.call.host.flags |= HostConfig::kNoEventShortening;
    f.clock.SetLocal(c.now);
    EXPECT_EQ(MinutesUsed(f.call), c.expectedUsed) << c.name;
    EXPECT_EQ(MinutesToEvent(f.call), c.expectedToEvent) << c.name;
    EXPECT_EQ(MinutesLeft(f.call, TimeWarnings::kQuiet), c.expectedLeft) << c.name;
  }
}

TEST(CallTime, WarningsPrintOnceOrAtTheirMinute) {
  DoorFixture f;
  FakeCallerLine& line = f.UseRemoteLine();
  f.call.drop.SetU16(drop_field::kMinutesAllowed, 6);  // 5 left at logon
  MinutesLeft(f.call, TimeWarnings::kShow);
  MinutesLeft(f.call, TimeWarnings::kShow);
  std::string out = line.TakeOutput();
  // The first and last positions are the same only if the second call did not print the warning
  // again.
  EXPECT_EQ(out.find("You have 5 Minutes Remaining..."), out.rfind("You have 5 Minutes Remaining..."));
  f.clock.AdvanceSeconds(3 * 60);
  // Three minutes after the start, 5 - 3 leaves 2, a minute with a warning of its own.
  EXPECT_EQ(MinutesLeft(f.call, TimeWarnings::kShow), 2);
  EXPECT_THAT(line.TakeOutput(), HasSubstr("Automatic Logoff in 2 Minutes..."));
}

TEST(CallTime, TimeUsedUpLogsOff) {
  DoorFixture f;
  FakeCallerLine& line = f.UseRemoteLine();
  f.WriteUserFile();
  // An allowance of 1 leaves 1 - 0 - 1 = 0 minutes at logon. Asking quietly leaves out the
  // warnings but not the logoff.
  f.call.drop.SetU16(drop_field::kMinutesAllowed, 1);
  EXPECT_EQ(f.RunToEnd([&] { MinutesLeft(f.call, TimeWarnings::kQuiet); }), 0);
  EXPECT_THAT(line.output(), HasSubstr("Time Expired!!\r\nPerforming Automatic Logoff..."));
}

TEST(GetKey, KeyboardTimeoutEndsTheCall) {
  DoorFixture f;
  FakeCallerLine& line = f.UseRemoteLine();
  f.WriteUserFile();
  // The deadline has to be set before polling starts, since the loop below has no exit of its own
  // and relies on PollKey to end the call when it passes.
  ArmInputDeadline(f.call);
  int code = f.RunToEnd([&] {
    for (;;) PollKey(f.call);
  });
  EXPECT_EQ(code, 0);
  EXPECT_THAT(line.output(), HasSubstr("Keyboard Timeout\a\a"));
  EXPECT_THAT(f.CallerLog(), HasSubstr("      Keyboard Timeout..."));
}

// A pipe stands in for the terminal, so the test can supply one key and then an end of file at
// chosen moments. The first wait runs out on the empty pipe and returns false.
TEST(PollKey, WaitsOnTheKeyboardAndLeavesItOutOnceItIsClosed) {
  DoorFixture f;
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  TerminalKeyboard keyboard(p[0]);
  LocalConsole console(&keyboard);
  f.call.services.console = &console;
  EXPECT_FALSE(WaitForCallOrKeys(f.call, 10));
  ASSERT_EQ(write(p[1], "k", 1), 1);
  EXPECT_TRUE(WaitForCallOrKeys(f.call, 10));  // the key ends the wait
  EXPECT_EQ(PollKey(f.call), 'k');
  close(p[1]);  // the sysop's terminal goes away mid-call
  // The end of file reads as no key, and it is this poll that makes the console give up its
  // descriptor.
  EXPECT_EQ(PollKey(f.call), 0);
  EXPECT_EQ(console.KeyboardDescriptor(), -1);
  // Every wait now lasts its whole time: a closed descriptor would end each at once and spin.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(WaitForCallOrKeys(f.call, 10)) << i;
  close(p[0]);
}

// The host stops the door: the call ends as for a lost carrier, through
// logoff, on a remote line or a local login alike.
TEST(GetKey, SigtermOrSigintEndsTheCallAsALostCarrier) {
  // The handlers must be in place before the first raise, or the default action would kill the
  // test process.
  InstallTerminationHandlers();
  for (int signalNumber : {SIGTERM, SIGINT}) {
    for (bool remote : {true, false}) {
      SCOPED_TRACE(std::to_string(signalNumber) + (remote ? " remote" : " local"));
      DoorFixture f;
      if (remote) f.UseRemoteLine();
      f.WriteUserFile();
      // The file starts as NUL bytes so that the blanks expected in bytes 9 to 127 can only come
      // from the logoff writing them.
      f.tmp.WriteFile("c/PCB/NODE1/PCBOARD.SYS", std::string(142, '\0'));
      // The handler has run by the time raise returns, so the request is already waiting when the
      // first PollKey looks for it.
      raise(signalNumber);
      EXPECT_EQ(f.RunToEnd([&] {
        for (;;) PollKey(f.call);
      }),
                0);
      // The request outlives the fixture; left set, it would end the next round's call before its
      // own signal was raised.
      ClearTerminationRequest();
      const std::string log = f.CallerLog();
      EXPECT_THAT(log, HasSubstr(signalNumber == SIGTERM ? "Stopped by the Host (SIGTERM)..."
                                                         : "Stopped by the Host (SIGINT)..."));
      EXPECT_THAT(log, HasSubstr("      Lost Carrier..."));
      EXPECT_THAT(log, HasSubstr("Off Thru Tarnwick Door"));
      EXPECT_EQ(f.tmp.ReadFile("c/PCB/NODE1/PCBOARD.SYS").substr(9, 119), std::string(119, ' '));
    }
  }
  // Puts the default actions back so that later tests in this process can be interrupted as usual.
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
}

// A local login's only caller is the sysop's terminal: once it has gone the
// call ends as for a lost carrier (files written, pointers as stored) instead
// of waiting for the keyboard timeout. Keys typed before it went still count.
TEST(GetKey, ALocalLoginWhoseTerminalGoesAwayEndsAsALostCarrier) {
  // Runs once with the fixture's fake keyboard and once with a real descriptor, where the closed
  // writing end of a pipe plays the vanished terminal.
  for (bool realTerminal : {false, true}) {
    SCOPED_TRACE(realTerminal ? "pipe" : "fake");
    DoorFixture f;
    f.call.state.params.local = true;
    f.WriteUserFile();
    f.tmp.WriteFile("c/PCB/NODE1/PCBOARD.SYS", std::string(142, '\0'));
    // The -1 marks a pipe that was not opened, so the fake round closes nothing at the end.
    int p[2] = {-1, -1};
    std::unique_ptr<TerminalKeyboard> keyboard;
    std::unique_ptr<LocalConsole> console;
    if (realTerminal) {
      ASSERT_EQ(pipe(p), 0);
      ASSERT_EQ(write(p[1], "k", 1), 1);
      close(p[1]);  // end of file after the key
      keyboard = std::make_unique<TerminalKeyboard>(p[0]);
      console = std::make_unique<LocalConsole>(keyboard.get());
      f.call.services.console = console.get();
    } else {
      f.keyboard.PushText("k");
      f.keyboard.Close();
    }
    ArmInputDeadline(f.call);
    std::string keys;
    const uint32_t start = f.clock.Ticks();
    EXPECT_EQ(f.RunToEnd([&] {
      for (;;) {
        if (int k = PollKey(f.call)) keys.push_back(static_cast<char>(k));
      }
    }),
              0);
    // The key was queued before the close and must be delivered first; the end of input counts
    // only once the queue is empty.
    EXPECT_EQ(keys, "k");
    EXPECT_LT(f.clock.Ticks() - start, kTicksPerMinute);  // not the keyboard timeout
    const std::string log = f.CallerLog();
    EXPECT_THAT(log, HasSubstr("      Local Terminal Closed..."));
    EXPECT_THAT(log, HasSubstr("      Lost Carrier..."));
    EXPECT_THAT(log, Not(HasSubstr("Keyboard Timeout")));
    EXPECT_EQ(f.tmp.ReadFile("c/PCB/NODE1/PCBOARD.SYS").substr(9, 119), std::string(119, ' '));
    if (p[0] >= 0) close(p[0]);
  }
}

// On a remote call the sysop's terminal going away leaves the caller alone.
TEST(GetKey, TheSysopsTerminalGoingAwayDoesNotEndARemoteCall) {
  DoorFixture f;
  FakeCallerLine& line = f.UseRemoteLine();
  f.keyboard.Close();
  line.QueueInput("a");
  EXPECT_EQ(GetKey(f.call), 'a');
  // The second call finds neither a key nor a reason to end the call, although the keyboard is
  // closed.
  EXPECT_EQ(GetKey(f.call), 0);
}

TEST(GetKey, NulFromTheLineIsNoKey) {
  DoorFixture f;
  FakeCallerLine& line = f.UseRemoteLine();
  // The explicit length is needed because a string built from the literal alone would stop at the
  // NUL and queue nothing. The NUL is used up by the first GetKey, which leaves the letter for the
  // second.
  line.QueueInput(std::string("\0a", 2));
  EXPECT_EQ(GetKey(f.call), 0);
  EXPECT_EQ(GetKey(f.call), 'a');
}

// Sysop keys are acted on inside GetKey and come back as 0. Alt-N turns X into N and a second
// press turns N into a blank. Alt-F1 takes a minute, 3 to 2, and Alt-F2 adds five, 2 to 7.
TEST(SysopKeys, NextCallerFlagAndTimeKeys) {
  DoorFixture f;
  f.call.drop.SetNextCallerFlag('X');
  f.keyboard.Push(kKeyAltN);
  f.keyboard.Push(kKeyAltN);
  EXPECT_EQ(GetKey(f.call), 0);
  EXPECT_EQ(f.call.drop.NextCallerFlag(), 'N');
  EXPECT_EQ(GetKey(f.call), 0);
  EXPECT_EQ(f.call.drop.NextCallerFlag(), ' ');

  f.call.drop.SetU16(drop_field::kMinutesAllowed, 4);  // 3 left
  f.keyboard.Push(kKeyAltF1);
  GetKey(f.call);
  EXPECT_EQ(MinutesLeft(f.call, TimeWarnings::kQuiet), 2);
  f.keyboard.Push(kKeyAltF2);
  GetKey(f.call);
  EXPECT_EQ(MinutesLeft(f.call, TimeWarnings::kQuiet), 7);
}

// Taking the last minute leaves 0, so the key ends the call through the same expiry as time
// running out.
TEST(SysopKeys, AltF1WithOneMinuteLeftLogsOff) {
  DoorFixture f;
  FakeCallerLine& line = f.UseRemoteLine();
  f.WriteUserFile();
  f.call.drop.SetU16(drop_field::kMinutesAllowed, 2);  // 1 left
  f.keyboard.Push(kKeyAltF1);
  EXPECT_EQ(f.RunToEnd([&] { GetKey(f.call); }), 0);
  EXPECT_THAT(line.output(), HasSubstr("Time Expired!!"));
}

TEST(SysopKeys, ForcedLogoffIsLogged) {
  DoorFixture f;
  f.WriteUserFile();
  f.keyboard.Push(kKeyF8);
  EXPECT_EQ(f.RunToEnd([&] { GetKey(f.call); }), 0);
  EXPECT_THAT(f.CallerLog(), HasSubstr("Sysop Forced Logoff of User..."));
}

TEST(StatusLine, LayoutOfBothRows) {
  DoorFixture f;
  f.call.host.flags |= HostConfig::kMultiNode;
  f.call.host.nodeNumber = 3;
  f.call.drop.SetNextCallerFlag('X');
  f.clock.AdvanceSeconds(7 * 60);
  std::string bar = BuildStatusLine(f.call);
  // Both rows come in one string of 80 characters each, so an offset of 80 + n below is column n,
  // counted from 0, of the second row.
  ASSERT_EQ(bar.size(), 160u);
  // The literal is split after \xE1 because a hex escape takes in every hex digit that follows and
  // would swallow the 27b. The 7 near the end matches the minutes the clock was advanced, and the
  // X after it is the next-caller flag.
  EXPECT_EQ(bar.substr(0, 80),
            "3  JOHN CALLER                   Tarnwick 2.00\xE1"
            "27b        (Local)      7X12:00  ");
  // The second half starts at column 27 and is cut at column 80.
  EXPECT_EQ(bar.substr(80 + 26), "  QWK's: 0    REP's: 0         Alt-H=Help   52 12:07  ");
  f.call.state.sysopPaged = 1;
  EXPECT_EQ(BuildStatusLine(f.call)[80 + 72], 'p');
  f.call.state.statusHelpShown = 1;
  // The help text takes over the start of the second row, which was cut off at column 27 before.
  EXPECT_EQ(BuildStatusLine(f.call).substr(80, 12), "    Alt-N=Ne");
}

}  // namespace
}  // namespace tw
