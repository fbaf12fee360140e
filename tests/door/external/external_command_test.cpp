/*
 * Checks how the door builds command lines for archivers and transfer programs, and how
 * RunExternal runs them. A command starts as a template or an archiver entry, is filled in within
 * a length limit, and is then split into words for a child runner. The child's output appears in a
 * window over the sysop's screen, which is put back afterwards. The run tests use a scripted
 * runner, in places wrapped in a probe that keeps the screen as the child left it, and the last
 * ones start real programs. They enter the work directory before calling RunExternal, as the child
 * is started there.
 */
#include "door/external/external_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include <optional>
#include <string>

#include "door/call/work_dir.h"
#include "door/screen/child_output_window.h"
#include "platform/signals.h"
#include "platform/work_directory.h"
#include "test_support/child_window_probe.h"
#include "test_support/door_fixture.h"

namespace tw {
namespace {

using ::testing::HasSubstr;

// A node 3 call on port 2 at port speed 19200, connected at 2400.
void SetUpNode3(DoorFixture& f) {
  f.call.host.nodeNumber = 3;
  HostDropFile& drop = f.call.drop;
  drop.SetText(drop_field::kPortSpeed, drop_field::kPortSpeedSize, "19200");
  drop.SetText(drop_field::kConnectSpeed, drop_field::kConnectSpeedSize, "2400");  // stored "2400 "
  drop.SetByte(drop_field::kComPort, '2');
}

TEST(ExpandMacro, ReplacesTheFirstExactMatchWithinTheLimit) {
  struct Case {
    const char* line;
    const char* macro;
    const char* value;
    size_t maxLength;
    MacroResult result;
    const char* after;
  } cases[] = {
      {"dsz sz #F#", "#F#", "TWK.QWK", 127, MacroResult::kReplaced, "dsz sz TWK.QWK"},
      {"#F# #F#", "#F#", "A", 127, MacroResult::kReplaced, "A #F#"},
      {"x #f# y", "#F#", "A", 127, MacroResult::kAbsent, "x #f# y"},
      {"#F", "#F#", "A", 127, MacroResult::kAbsent, "#F"},  // no match across the end
      {"abc", "", "X", 127, MacroResult::kAbsent, "abc"},
      {"p#P#", "#P#", "", 127, MacroResult::kReplaced, "p"},
      {"12#F#", "#F#", "345", 5, MacroResult::kReplaced, "12345"},  // exactly the limit
      {"12#F#", "#F#", "3456", 5, MacroResult::kTooLong, "12#F#"},  // refused, not cut
  };
  // An empty macro is a case of its own, since a plain string search finds one at position 0 of
  // any line. With a limit of 5, "12#F#" becomes 2 + 3 = 5 characters and passes; a value of four
  // would give 6, so the line is left untouched.
  for (const auto& c : cases) {
    std::string line = c.line;
    EXPECT_EQ(ExpandMacro(line, c.macro, c.value, c.maxLength), c.result) << c.line << " / " << c.value;
    EXPECT_EQ(line, c.after) << c.line << " / " << c.value;
  }
}

TEST(BuildTransferCommand, FillsTheMacrosOfTheTemplate) {
  const std::string longName(123, 'N');  // with " 3" one past the limit
  struct Case {
    const char* send;
    const char* receive;
    TransferDirection direction;
    std::string fileName;
    std::optional<std::string> command;
  } cases[] = {
      {"dsz port #P# speed #S# con #C# sz #F# node #N#", "", TransferDirection::kSend, "TWK.QWK",
       "dsz port 2 speed 19200 con 2400  sz TWK.QWK node 3"},
      {"", "dsz port #P# #C#|#S# rz #F#", TransferDirection::kReceive, "TWK.REP", "dsz port 2 2400 |19200 rz TWK.REP"},
      {"sz #F# #F#", "", TransferDirection::kSend, "TWK.QWK", "sz TWK.QWK #F#"},
      {"node #n# #N#", "", TransferDirection::kSend, "X", "node #n# 3"},
      {"sz -b TWK.QWK", "", TransferDirection::kSend, "OTHER", "sz -b TWK.QWK"},
      {"sz #F#", "", TransferDirection::kSend, std::string(124, 'F'), "sz " + std::string(124, 'F')},  // 127
      {"sz #F#", "", TransferDirection::kSend, std::string(125, 'F'), std::nullopt},                   // 128
      {"sz #F# #N#", "", TransferDirection::kSend, longName, std::nullopt},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    SetUpNode3(f);
    ProtocolEntry entry{"Z", "Zmodem", c.send, c.receive, "N"};
    // The connect speed goes in with its stored blank, hence two blanks in "con 2400  sz" and one
    // before the bar in "2400 |19200". A macro is replaced once, so a second #F# stays as typed.
    // The limit of 127 applies to the finished line: 3 + 124 fits, 3 + 125 gives no command.
    EXPECT_EQ(BuildTransferCommand(f.call, entry, c.direction, c.fileName), c.command) << c.send << c.receive;
  }
}

TEST(BuildArchiverCommand, TrimsTheCommandAndAppendsTheFileName) {
  const std::string command50(50, 'c');
  struct Case {
    int slot;
    ArchiveDirection direction;
    std::string fileName;
    std::optional<std::string> command;
  } cases[] = {
      {0, ArchiveDirection::kPack, "TWK.QWK", "pkzip -a TWK.QWK"},
      {0, ArchiveDirection::kUnpack, "TWK.REP", "pkunzip -o TWK.REP"},
      {1, ArchiveDirection::kPack, std::string(28, 'n'), command50 + " " + std::string(28, 'n')},  // 79
      {1, ArchiveDirection::kPack, std::string(29, 'n'), std::nullopt},                            // 80
      {4, ArchiveDirection::kPack, "TWK.QWK", std::nullopt},
      {-1, ArchiveDirection::kPack, "TWK.QWK", std::nullopt},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    f.call.config.general.archivers[0] = {"ZIP    ", "pkzip -a   ", "pkunzip -o "};
    f.call.config.general.archivers[1] = {"LONG", command50, command50};
    // Trailing blanks of the stored command are dropped before one blank and the name are added,
    // so 50 + 1 + 28 = 79 characters pass and 80 do not. Slots -1 and 4 give no command.
    EXPECT_EQ(BuildArchiverCommand(f.call, c.slot, c.direction, c.fileName), c.command) << c.slot;
  }
  DoorFixture f;
  f.call.config.general.archivers[0].name = "ZIP    ";
  EXPECT_EQ(ArchiverName(f.call, 0), "ZIP");
}

TEST(ExternalTitles, AreFramedForTheTopLine) {
  EXPECT_EQ(CompressTitle("TWK.QWK", "ZIP"), "\xB4 File Compress of: TWK.QWK  Using: ZIP \xC3");
  EXPECT_EQ(SendTitle("TWK.QWK", 66000, "Zmodem"), "\xB4 File Send of: TWK.QWK  Bytes: 66000  Using: Zmodem \xC3");
  EXPECT_EQ(UncompressTitle("TWK.REP", "ZIP"), "\xB4 UnCompress of: TWK.REP  Using: ZIP \xC3");
  EXPECT_EQ(ReceiveTitle("TWK.REP", "Zmodem"), "\xB4 File Receive of: TWK.REP  Using: Zmodem \xC3");
}

// The sysop's terminal, its drawing thrown away.
struct NullTerminal {
  NullTerminal() : fd(open("/dev/null", O_WRONLY | O_CLOEXEC)) {}
  ~NullTerminal() { close(fd); }
  int fd;
};

// A call in its work directory, with a screen worth covering and a probe
// that keeps the screen as each program leaves it.
class RunExternalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnterWorkDir(f.call);
    ScreenModel& screen = f.console.screen();
    for (int row = 0; row < kScreenRows; ++row) {
      // A different letter per row, so a row restored in the wrong place shows as well as one not
      // restored.
      screen.PutText(row, 0, std::string(80, static_cast<char>('a' + row)), 0x07);
    }
    screen.SetCursor({20, 5});
    before = screen;
    f.call.services.children = &probe;
    // The sysop watches: the last lines of a program linger.
    f.console.ShowOn(sysopScreen.fd);
  }
  std::string WorkHostDir() const { return f.HostPath("TWORK"); }

  // Declared before f so that the descriptor is still open while the console, which was given it,
  // is destroyed: members go in reverse order.
  NullTerminal sysopScreen;
  DoorFixture f;
  ScreenProbeRunner probe{f.children, f.console.screen()};
  ScreenModel before;
};

TEST_F(RunExternalTest, ArchiverRunsInTheWorkDirectoryWithOutputInTheWindow) {
  const std::string longLine(100, 'L');
  // The text brings the hard cases for the window: a tab, a bell and a line wider than it. The
  // status 3 has to come back unchanged.
  f.children.Script({3, "Adding: MESSAGES.DAT\r\n\tdone\a\r\n" + longLine + "\r\n", nullptr});
  uint32_t ticks = f.clock.Ticks();

  int status = RunExternal(f.call, "pkzip  -a   TWK.QWK *.*", CompressTitle("TWK.QWK", "ZIP"), ExternalKind::kArchiver);

  EXPECT_EQ(status, 3);
  ASSERT_EQ(f.children.runs().size(), 1u);
  const ChildRecord& run = f.children.runs()[0];
  // Runs of blanks separate words, and *.* reaches the program as typed, with no shell to expand
  // it.
  EXPECT_EQ(run.argv, (std::vector<std::string>{"pkzip", "-a", "TWK.QWK", "*.*"}));
  EXPECT_EQ(run.workDir, WorkHostDir());
  EXPECT_EQ(run.stdinFd, -1);   // /dev/null
  EXPECT_EQ(run.stdoutFd, -1);  // the window's pipe
  EXPECT_EQ(run.stderrFd, -1);

  // While it ran: framed, titled, the output at the bottom, the long line cut before column 75.
  const ScreenModel& during = probe.LastScreen();
  const std::string title = CompressTitle("TWK.QWK", "ZIP");
  EXPECT_EQ(during.RowText(2).substr(6, title.size()), title);
  // Text columns run from 4 to 74, which makes 71, so 71 of the 100 L remain and column 75 is
  // blank before the border at 77. The tab becomes 8 blanks, the bell leaves no mark, and the
  // empty last line comes from the final line end.
  EXPECT_EQ(probe.WindowLines(),
            (std::vector<std::string>{"Adding: MESSAGES.DAT", "        done", std::string(71, 'L'), ""}));
  EXPECT_EQ(during.At(11, 74).ch, 'L');
  EXPECT_EQ(during.At(11, 75).ch, ' ');
  EXPECT_EQ(during.At(11, 77).ch, 0xB3);
  EXPECT_EQ(during.At(11, 4).attr, kChildTextAttribute);

  // Afterwards: shown for 18 ticks, then everything as it was.
  EXPECT_GE(f.clock.Ticks() - ticks, kExternalLingerTicks);
  for (int row = 0; row < kScreenRows; ++row) EXPECT_EQ(f.console.screen().RowText(row), before.RowText(row)) << row;
  EXPECT_EQ(f.console.screen().Cursor(), before.Cursor());
}

TEST_F(RunExternalTest, AFileTheChildMadeIsFoundAfterwards) {
  // The door's own lookups of missing names keep a listing of the work
  // directory. Where time stamps are coarse, the child's changes can carry
  // the times the listing was noted with: only dropping it finds them.
  // The work directory opened afresh with such times; the call keeps it, it is the one its name leads to.
  std::string why;
  std::shared_ptr<const WorkDirectory> coarse = WorkDirectory::Open(f.tmp.Path("c"), "TWORK", why, [](struct stat& st) {
    st.st_mtim = st.st_ctim = timespec{1798027200, 0};
  });
  ASSERT_NE(coarse, nullptr) << why;
  f.fs.SetWorkDirectory(coarse);
  ASSERT_TRUE(InWorkDir(f.call));
  ASSERT_TRUE(f.fs.Exists("C:\\TWORK\\OWN.DAT") == false);
  { DosFile own = DosFile::Open(f.fs, "C:\\TWORK\\OWN.DAT", kOpenReadWrite | kOpenCreate); }
  // The scripted child creates its file in a spelling that differs from the name asked for below,
  // so the exact name on disk cannot answer the lookup.
  f.children.Script({0, "", [&](const ChildLaunch&) { f.tmp.WriteFile("c/TWORK/Upload.Rep", "reply"); }});
  ASSERT_EQ(RunExternal(f.call, "rz", FrameTitle(" r "), ExternalKind::kArchiver), 0);
  EXPECT_TRUE(f.fs.Exists("C:\\TWORK\\UPLOAD.REP"));  // another case than on disk: found in a fresh listing
  EXPECT_TRUE(f.fs.Exists("C:\\TWORK\\own.dat"));
  // Dropping the listing must leave the directory itself open: the call still holds the same
  // object.
  EXPECT_EQ(OpenedWorkDir(f.call), coarse.get());
}

TEST_F(RunExternalTest, TransferTalksOnTheLineAndShowsOnlyItsErrorOutput) {
  FakeCallerLine& line = f.UseRemoteLine();
  // 7 and 8 are mere markers, compared but not used, as the scripted runner starts no process. The
  // -1 for standard error means the window's pipe, as in the archiver test.
  line.SetChildFds(7, 8);
  line.PortClose();
  f.children.Script({0, "Zmodem: 66000 bytes sent\r\n", nullptr});

  EXPECT_EQ(RunExternal(f.call, "sz -b TWK.QWK", SendTitle("TWK.QWK", 66000, "Zmodem"), ExternalKind::kTransfer), 0);

  const ChildRecord& run = f.children.runs().at(0);
  EXPECT_EQ(run.stdinFd, 7);
  EXPECT_EQ(run.stdoutFd, 8);
  EXPECT_EQ(run.stderrFd, -1);
  EXPECT_EQ(run.workDir, WorkHostDir());
  EXPECT_THAT(probe.WindowText(), HasSubstr("Zmodem: 66000 bytes sent"));
  EXPECT_EQ(line.output(), "");  // nothing of it goes to the caller through the door
}

TEST_F(RunExternalTest, WhatCannotStartStillShowsTheWindowAndGivesMinusOne) {
  std::string words41;
  for (int i = 0; i < 41; ++i) words41 += "w ";
  struct Case {
    const char* name;
    std::string command;
    ExternalKind kind;
    bool remote;
  } cases[] = {
      {"no words", "   ", ExternalKind::kArchiver, false},
      {"more than 40 words", words41, ExternalKind::kArchiver, false},
      {"a transfer without the caller's line", "sz TWK.QWK", ExternalKind::kTransfer, false},
      {"a line without descriptors", "sz TWK.QWK", ExternalKind::kTransfer, true},
  };
  for (const auto& c : cases) {
    DoorFixture g;
    EnterWorkDir(g.call);
    g.console.ShowOn(sysopScreen.fd);
    if (c.remote) g.UseRemoteLine();
    ScreenModel screenBefore = g.console.screen();
    uint32_t ticks = g.clock.Ticks();
    EXPECT_EQ(RunExternal(g.call, c.command, FrameTitle(" x "), c.kind), kChildNotStarted) << c.name;
    // The refusal comes before the runner is asked, so no launch is recorded, yet the window still
    // lingers for the sysop and the screen is put back.
    EXPECT_TRUE(g.children.runs().empty()) << c.name;
    EXPECT_GE(g.clock.Ticks() - ticks, kExternalLingerTicks) << c.name;
    EXPECT_EQ(g.console.screen().RowText(2), screenBefore.RowText(2)) << c.name;
  }
  f.children.Script({kChildNotStarted, "", nullptr});
  EXPECT_EQ(RunExternal(f.call, "nosuchprogram", FrameTitle(" x "), ExternalKind::kArchiver), kChildNotStarted);
}

// Nobody reads the last lines of a door without a sysop's terminal (started
// per connection by a host): the caller does not wait for them.
TEST(RunExternalWithoutTerminal, GoesOnAtOnce) {
  struct Case {
    const char* name;
    int status;
    const char* command;
    ExternalKind kind;
  } cases[] = {
      {"an archiver", 0, "pkzip -a TWK.QWK *.*", ExternalKind::kArchiver},
      {"a failing archiver", 3, "pkunzip TWK.REP", ExternalKind::kArchiver},
      {"a transfer", 0, "sz TWK.QWK", ExternalKind::kTransfer},
      {"a program that cannot start", kChildNotStarted, "   ", ExternalKind::kArchiver},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture g;
    EnterWorkDir(g.call);
    if (c.kind == ExternalKind::kTransfer) {
      FakeCallerLine& line = g.UseRemoteLine();
      line.SetChildFds(7, 8);
      line.PortClose();
    }
    g.children.Script({c.status, "output\r\n", nullptr});
    // A precondition for the case: ShowOn was not called, so the console has no display, and the
    // linger depends on that.
    ASSERT_FALSE(g.console.HasDisplay());
    const uint32_t ticks = g.clock.Ticks();
    EXPECT_EQ(RunExternal(g.call, c.command, FrameTitle(" x "), c.kind), c.status);
    EXPECT_LT(g.clock.Ticks() - ticks, kExternalLingerTicks);
  }
}

// A hung program must not hold the node: what ends it before it ends itself,
// and that it then counts as failed.
TEST_F(RunExternalTest, AHungProgramIsEndedAsItsFailure) {
  struct Case {
    const char* name;
    ExternalKind kind;
    std::function<void(DoorFixture&, int poll)> eachPoll;
    // Counts the polls up to the stop. Poll numbers start at 0, so carrier lost in poll 3 gives 4,
    // and a signal in poll 1 gives 2. The archiver's clock moves 60 seconds per poll, so 120 polls
    // make up the 120 minutes.
    int expectedPolls;
    const char* logText;  // "" for none
  };
  const Case cases[] = {
      {"the caller hangs up during a transfer", ExternalKind::kTransfer,
       [](DoorFixture& g, int poll) {
         if (poll == 3) g.line->DropCarrier();
       },
       4, "sz Stopped: Lost Carrier..."},
      {"an archiver past the wall-clock limit", ExternalKind::kArchiver,
       [](DoorFixture& g, int) { g.clock.AdvanceSeconds(60); }, 120, "7zz Stopped after 120 Minutes..."},
      {"the host stops the door", ExternalKind::kTransfer,
       [](DoorFixture&, int poll) {
         if (poll == 1) raise(SIGTERM);
       },
       2, ""},
  };
  // Must precede the raise in the last case, since an unhandled SIGTERM would end the test
  // process.
  InstallTerminationHandlers();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture g;
    EnterWorkDir(g.call);
    g.UseRemoteLine().SetChildFds(7, 8);
    int polls = 0;
    ChildScript script;
    // The program would succeed if left alone, and 100000 polls are far more than the cases need,
    // so kExternalStopped shows that the door ended it.
    script.status = 0;
    script.polls = 100000;
    script.eachPoll = [&](int poll) {
      polls = poll + 1;
      c.eachPoll(g, poll);
    };
    g.children.Script(script);
    const char* command = c.kind == ExternalKind::kTransfer ? "sz -b TWK.QWK" : "7zz a TWK.QWK *.*";
    EXPECT_EQ(RunExternal(g.call, command, FrameTitle(" x "), c.kind), kExternalStopped);
    // The termination request is not tied to one fixture, so it is cleared before the next run,
    // which it could otherwise stop.
    ClearTerminationRequest();
    ASSERT_EQ(g.children.runs().size(), 1u);
    EXPECT_TRUE(g.children.runs()[0].stopped);
    EXPECT_EQ(polls, c.expectedPolls);
    if (*c.logText) {
      EXPECT_THAT(g.CallerLog(), HasSubstr(c.logText)) << g.CallerLog();
    }
  }
  // Gives SIGTERM back its default action for the tests that follow in this process.
  signal(SIGTERM, SIG_DFL);
  // A limit of 0 means none.
  DoorFixture g;
  EnterWorkDir(g.call);
  g.call.identity.childLimitMinutes = 0;
  ChildScript script;
  // 300 polls of 60 seconds are 300 minutes, well past the 120 of the cases above, and the program
  // still ends by itself with 0.
  script.polls = 300;
  script.eachPoll = [&](int) { g.clock.AdvanceSeconds(60); };
  g.children.Script(script);
  EXPECT_EQ(RunExternal(g.call, "7zz a TWK.QWK *.*", FrameTitle(" x ")), 0);
}

// The real runner, with programs found along PATH.
class RunExternalRealTest : public RunExternalTest {
 protected:
  void SetUp() override {
    // The base has to go first: it points services.children at the scripted probe, which the next
    // line replaces with the real one.
    RunExternalTest::SetUp();
    f.call.services.children = &real;
  }
  SystemChildRunner runner{"/usr/bin:/bin", "/bin/sh"};
  ScreenProbeRunner real{runner, f.console.screen()};
};

TEST_F(RunExternalRealTest, ArchiverOutputAndWorkingDirectory) {
  // The two blanks come out as one because echo gets two separate words and joins them itself.
  EXPECT_EQ(RunExternal(f.call, "echo hello  world", FrameTitle(" e "), ExternalKind::kArchiver), 0);
  EXPECT_EQ(real.WindowText(), "hello world\n");

  EXPECT_EQ(RunExternal(f.call, "pwd", FrameTitle(" p "), ExternalKind::kArchiver), 0);
  std::string shown = WorkHostDir().substr(0, 71);  // a long temporary path is cut in the window
  EXPECT_EQ(real.WindowLines().at(0), shown);

  // An exit status of 1 comes through as it is, and a program not found along PATH gives
  // kChildNotStarted instead of a status.
  EXPECT_EQ(RunExternal(f.call, "false", FrameTitle(" f "), ExternalKind::kArchiver), 1);
  EXPECT_EQ(RunExternal(f.call, "tarnwick-no-such-program", FrameTitle(" n "), ExternalKind::kArchiver),
            kChildNotStarted);
  for (int row = 0; row < kScreenRows; ++row) EXPECT_EQ(f.console.screen().RowText(row), before.RowText(row)) << row;
}

TEST_F(RunExternalRealTest, TransferGetsTheLineAsStandardInputAndOutput) {
  int toChild[2], fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  // Four bytes fit in the pipe, so this does not block without a reader. Closing the write end
  // lets cat see the end of its input; left open, it would wait for more.
  ASSERT_EQ(write(toChild[1], "ping", 4), 4);
  close(toChild[1]);
  FakeCallerLine& line = f.UseRemoteLine();
  line.SetChildFds(toChild[0], fromChild[1]);

  // cat copies its input first and then fails on the missing file, which gives data on the line,
  // text on standard error and status 1 in one run.
  int status = RunExternal(f.call, "cat - /tarnwick-missing-file", FrameTitle(" t "), ExternalKind::kTransfer);

  close(toChild[0]);
  // Closed before the read: with no writer left, the read ends instead of waiting if cat wrote
  // nothing.
  close(fromChild[1]);
  char got[16] = {};
  EXPECT_EQ(read(fromChild[0], got, sizeof got), 4);
  close(fromChild[0]);
  EXPECT_EQ(std::string(got), "ping");  // the line carried the data
  EXPECT_EQ(status, 1);
  EXPECT_THAT(real.WindowText(), HasSubstr("tarnwick-missing-file"));  // standard error in the window
}

}  // namespace
}  // namespace tw
