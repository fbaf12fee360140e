// The real door on a pty as a remote caller (TARNWICK_PORT=stdio): what the
// caller receives and the files the call leaves behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <termios.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "e2e/door_run.h"
#include "shared/day_number.h"

namespace tw {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs a command; the menu comes back after the pause, then the prompt.
bool Command(DoorRun& run, const std::string& typed, const std::string& expect) {
  // If the pause never comes, this returns false without a message of its own; the caller's
  // EXPECT_TRUE reports it.
  if (!run.Type(typed, kPause)) return false;
  // Looked up and copied before Enter is typed, because run.Type() marks afresh and the command's
  // output would drop out of SinceMark().
  bool seen = run.door->SinceMark().find(expect) != std::string::npos;
  std::string output = run.door->SinceMark();
  if (!run.Type("\r", kPrompt)) return false;
  // A missing text is reported only after the pause has been answered, so the door is back at its
  // prompt and the test's next command still starts from there.
  if (!seen) ADD_FAILURE() << "missing \"" << expect << "\" in: " << output;
  return seen;
}

// Starts the call and answers the news pause: the menu and the prompt follow.
void StartToPrompt(DoorRun& run) {
  // The helper returns void because the ASSERT macros leave a function with a plain return.
  PtySession& door = run.Start();
  ASSERT_TRUE(door.WaitFor(kPause)) << door.Output();
  ASSERT_TRUE(run.Type("\r", kPrompt)) << door.Output();
}

TEST(DoorCallOnPty, StartShowsBannerNewsMenuAndPrompt) {
  BoardOptions o = RemoteCallerBoard();
  // Graphics are off so that the banner can be compared byte for byte, with no colour sequences in
  // between.
  o.graphics = false;
  DoorRun run(o);
  StartToPrompt(run);
  const std::string& out = run.door->Output();
  // The version is split after \xE1 because 2, 7 and b are hex digits too and would be read as
  // part of the escape.
  std::string banner = std::string(30, ' ') + "T a r n w i c k\r\n" + std::string(34, ' ') +
                       "2.00\xE1"
                       "27b\r\n\r\n" +
                       "\r\n\r\n\r\nInitializing...";
  EXPECT_THAT(out, HasSubstr(banner)) << out.substr(0, 300);
  // "Initializing..." has 15 characters, and each is wiped by a step back, a blank and another
  // step back.
  std::string erase;
  for (int i = 0; i < 15; ++i) erase += "\b \b";
  EXPECT_THAT(out, HasSubstr("Initializing..." + erase));
  EXPECT_THAT(out, HasSubstr("Mail Door News"));
  EXPECT_THAT(out, HasSubstr("D  Download a mail packet"));  // the menu
  // Not in graphics mode: no colour sequences reach the caller.
  EXPECT_THAT(out, Not(HasSubstr("\x1b[0;")));
}

TEST(DoorCallOnPty, HelpGraphicsExpertAndUnknownCommands) {
  DoorRun run(RemoteCallerBoard());
  StartToPrompt(run);
  // "?" asks for a letter before it shows anything, so the letter, not the question mark, goes
  // through Command() with its pause.
  ASSERT_TRUE(run.Type("?\r", "Enter Letter you need help with (Enter)=none? "));
  EXPECT_TRUE(Command(run, "d\r", "Help for D: Download a mail packet"));
  // The same command in lower and upper case: the first switches graphics off, the second on
  // again. The ON message already carries a colour sequence, so the new mode applies to its own
  // announcement.
  EXPECT_TRUE(Command(run, "m\r", "\r\n\r\nGraphics Mode OFF\r\n"));
  EXPECT_TRUE(Command(run, "M\r", "\r\n\r\n\x1b[0;40;1;37mGraphics Mode ON\r\n"));

  // Waits for the prompt directly, not through Command(): X returns there without a pause, and
  // SinceMark() then covers all that was sent in between, including a menu if there were one.
  ASSERT_TRUE(run.Type("x\r", kPrompt));
  std::string since = run.door->SinceMark();
  EXPECT_THAT(since, HasSubstr("Expert Mode ON"));
  EXPECT_THAT(since, Not(HasSubstr("Download a mail packet")));  // no menu in expert mode
  // An unknown command or an empty line: the prompt again at once.
  ASSERT_TRUE(run.Type("Z\r", kPrompt));
  EXPECT_THAT(run.door->SinceMark(), Not(HasSubstr("Press (Enter)")));
  ASSERT_TRUE(run.Type("Q\r", "Returning to PCBoard..."));
  EXPECT_EQ(run.door->Wait(), 0);
  // X saved expert mode at once.
  HostUserData stored;
  ASSERT_TRUE(run.ReadStoredUser(stored));
  EXPECT_TRUE(stored.tpa.Expert());
}

TEST(DoorCallOnPty, PageSysop) {
  DoorRun run(RemoteCallerBoard());
  StartToPrompt(run);
  ASSERT_TRUE(run.Type("o\r", kPause));
  std::time_t t = std::time(nullptr);
  std::tm lt{};
  localtime_r(&t, &lt);
  // Minutes are counted from 1, which shifts both ends of the range: 07:59 gives 480 and is within
  // the hours, 21:59 gives 1320 and is the last minute within, 22:00 gives 1321 and is outside.
  int minute = lt.tm_hour * 60 + lt.tm_min + 1;
  bool inHours = minute >= 8 * 60 && minute <= 22 * 60;  // the demo board's page hours
  // Checked both ways: the apology must appear outside the hours and must be absent within them,
  // so the test holds at whatever time it runs.
  EXPECT_EQ(run.door->SinceMark().find("Sorry, Sysop is not available for Chat...") == std::string::npos, inHours)
      << run.door->SinceMark();
}

TEST(DoorCallOnPty, GoodbyeRecordsTheCall) {
  DoorRun run(RemoteCallerBoard());
  // Read before the door starts, as the call rewrites this file.
  std::string dropBefore = run.File(run.layout.dropFile);
  StartToPrompt(run);
  ASSERT_TRUE(run.Type("g\r", "Thanks for Calling, "));
  EXPECT_EQ(run.door->Wait(), 0);
  const std::string out = run.door->Output();
  EXPECT_THAT(out, HasSubstr("Thanks for Using Tarnwick..."));
  EXPECT_THAT(out, HasSubstr("Thanks for calling!"));  // the goodbye file
  EXPECT_THAT(out, HasSubstr("Minutes Used: "));
  // Only the first letter of the whole name stays a capital; the surname is lowered as well.
  EXPECT_THAT(out, HasSubstr("Thanks for Calling, Rosa martinez\r\n"));

  std::string log = run.CallerLog();
  // The log consists of 64-byte records. The last three make up the tail, at offsets 0, 64 and
  // 128, and the closing one is 62 stars plus CR LF.
  ASSERT_EQ(log.size() % 64, 0u);
  ASSERT_GE(log.size(), 3 * 64u);
  std::string tail = log.substr(log.size() - 3 * 64);
  EXPECT_EQ(tail.substr(0, 20), "      Minutes Used: ");
  EXPECT_THAT(tail, HasSubstr("ROSA MARTINEZ Off Thru Tarnwick Door"));
  EXPECT_EQ(tail.substr(128), std::string(62, '*') + "\r\n");

  std::string drop = run.File(run.layout.dropFile);
  // Bytes 0 to 7 and the 14 from 128 on must survive the logoff, while 9 to 127 are blanked (9 +
  // 119 = 128). Byte 8 is not compared.
  ASSERT_EQ(drop.size(), 142u);
  EXPECT_EQ(drop.substr(0, 8), dropBefore.substr(0, 8));
  EXPECT_EQ(drop.substr(9, 119), std::string(119, ' '));
  EXPECT_EQ(drop.substr(128), dropBefore.substr(128));

  std::string users = run.File(run.layout.userFile);
  std::time_t t = std::time(nullptr);
  std::tm lt{};
  localtime_r(&t, &lt);
  // tm_mon counts from 0, hence the + 1; tm_year is passed as it is, in years since 1900.
  uint16_t today = DayNumber(lt.tm_mon + 1, lt.tm_mday, lt.tm_year);
  // Read as unsigned bytes so that a value above 127 is not sign-extended. The day number stands
  // low byte first at 92 and 93 from here, which is 132 and 133 in the file.
  const auto* rec = reinterpret_cast<const uint8_t*>(users.data() + 40);
  EXPECT_EQ(rec[92] | (rec[93] << 8), today);
  EXPECT_EQ(static_cast<uint8_t>(users[39]), 1);  // updated
  // The work directory is gone.
  EXPECT_FALSE(std::filesystem::exists(run.layout.driveC + "/TWORK"));
}

TEST(DoorCallOnPty, QuitLeavesTheCallerOnLine) {
  DoorRun run(RemoteCallerBoard());
  std::string dropBefore = run.File(run.layout.dropFile);
  std::string logBefore = run.CallerLog();
  StartToPrompt(run);
  ASSERT_TRUE(run.Type("q\r", "Returning to PCBoard...\r\n\r\n"));
  EXPECT_EQ(run.door->Wait(), 0);
  // Unlike G, Q adds no record to the log and blanks nothing in the drop file; both must be
  // identical to their copies from before the call.
  EXPECT_EQ(run.CallerLog(), logBefore);
  EXPECT_EQ(run.File(run.layout.dropFile), dropBefore);
}

TEST(DoorCallOnPty, HangUpEndsTheCallThroughLogoff) {
  DoorRun run(RemoteCallerBoard());
  StartToPrompt(run);
  // No command is typed: the loss of the line alone must lead through the same logoff as G, with
  // its log record and the blanked drop file.
  run.door->HangUp();
  EXPECT_EQ(run.door->Wait(), 0);
  std::string log = run.CallerLog();
  EXPECT_THAT(log, HasSubstr("      Lost Carrier..."));
  EXPECT_THAT(log, HasSubstr("Off Thru Tarnwick Door"));
  std::string drop = run.File(run.layout.dropFile);
  EXPECT_EQ(drop.substr(9, 119), std::string(119, ' '));
}

// The host stops the door (shutdown, node reset): the call logs off as for a
// lost carrier, writes its files, and the caller's terminal is as it was.
TEST(DoorCallOnPty, SigtermFromTheHostLogsOffAndRestoresTheTerminal) {
  DoorRun run(RemoteCallerBoard());
  StartToPrompt(run);
  termios during{};
  // The settings belong to the pty, so the master side shows what the door has set on its own end,
  // and can still be asked after the door has exited.
  ASSERT_EQ(tcgetattr(run.door->masterFd(), &during), 0);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);  // raw for the call
  ASSERT_EQ(kill(run.door->pid(), SIGTERM), 0);
  EXPECT_EQ(run.door->Wait(), 0);
  termios after{};
  ASSERT_EQ(tcgetattr(run.door->masterFd(), &after), 0);
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
  std::string log = run.CallerLog();
  // The log names the signal and also the lost carrier, since the stop takes the same way out as a
  // hang-up.
  EXPECT_THAT(log, HasSubstr("      Stopped by the Host (SIGTERM)...")) << log;
  EXPECT_THAT(log, HasSubstr("      Lost Carrier..."));
  EXPECT_THAT(log, HasSubstr("Off Thru Tarnwick Door"));
  EXPECT_EQ(run.File(run.layout.dropFile).substr(9, 119), std::string(119, ' '));
}

// News files named by the sysop that would never end: one that includes
// itself four times shows its line once, and a FIFO in its place counts as no
// news file; either way the menu comes at once.
TEST(DoorCallOnPty, NewsThatIncludesItselfOrIsAFifoEnds) {
  for (bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "four self-includes");
    BoardOptions o = RemoteCallerBoard();
    o.graphics = false;
    DoorRun run(o);
    const std::string news = run.layout.driveC + "/PCB/TW/TWNEWS";
    // The board's own news file has to go first, because mkfifo fails on a name that exists.
    std::filesystem::remove(news);
    if (fifo) {
      ASSERT_EQ(mkfifo(news.c_str(), 0600), 0);
    } else {
      // Each % line includes the file named after it, here the file itself. Followed blindly, four
      // of them would multiply by four at each level.
      std::ofstream(news) << "News of the day\n%C:\\PCB\\TW\\TWNEWS\n%C:\\PCB\\TW\\TWNEWS\n"
                             "%C:\\PCB\\TW\\TWNEWS\n%C:\\PCB\\TW\\TWNEWS\n";
    }
    PtySession& door = run.Start();
    // A FIFO counts as no news, so there is no news pause to answer and the door goes straight on
    // to its prompt. Opened plainly for reading, a FIFO without a writer would block.
    if (!fifo) {
      ASSERT_TRUE(door.WaitFor(kPause)) << door.Output();
      ASSERT_TRUE(run.Type("\r", kPrompt));
    }
    ASSERT_TRUE(door.WaitFor(kPrompt)) << door.Output();
    const std::string& out = door.Output();
    size_t first = out.find("News of the day");
    EXPECT_EQ(first == std::string::npos, fifo);
    if (!fifo) {
      // Starting one past the first match finds any second showing of the line.
      EXPECT_EQ(out.find("News of the day", first + 1), std::string::npos);
    }
    ASSERT_TRUE(run.Type("q\r", "Returning to PCBoard..."));
    EXPECT_EQ(door.Wait(), 0);
  }
}

TEST(DoorCallOnPty, StartUpFailuresSayWhyAndExitWithTheirCode) {
  // damage runs on a finished board before the door starts; message and code are what the door
  // must then give.
  struct Case {
    const char* name;
    std::function<void(DoorRun&)> damage;
    const char* message;
    int code;
  } cases[] = {
      {"PCBOARD.DAT", [](DoorRun& r) { std::filesystem::remove(r.layout.hostConfig); },
       "Error opening PCBOARD.DAT\r\nReturning to BBS...", 3},
      {"PCBOARD.SYS", [](DoorRun& r) { std::filesystem::remove(r.layout.dropFile); },
       "Error Opening PCBOARD.SYS...\r\nReturning to BBS...", 255},
      {"USERS.SYS", [](DoorRun& r) { std::filesystem::remove(r.layout.userFile); },
       "Error Opening USERS.SYS...\r\nReturning to PCBoard", 255},
      {"TARNWICK.DAT", [](DoorRun& r) { std::filesystem::remove(r.layout.doorConfig); },
       "Error Opening TARNWICK.DAT!\r\nReturning to BBS...", 255},
      {"TPA name",
       [](DoorRun& r) {
         // "r+b" changes the file in place, where "wb" would empty it. Nine letters and six NULs
         // fill the 15 bytes from offset 14.
         std::FILE* f = std::fopen(r.layout.userFile.c_str(), "r+b");
         std::fseek(f, 14, SEEK_SET);
         std::fwrite("OTHERDOOR\0\0\0\0\0\0", 1, 15, f);
         std::fclose(f);
       },
       "Wrong TPA Name!\r\nReturning to BBS...", 255},
      {"a file named TWORK in the way", [](DoorRun& r) { std::ofstream(r.layout.driveC + "/TWORK") << "x"; },
       "Error Changing to Work Drive...\r\nTarnwick Cannot Continue", 255},
      {"TWORK a link to the node directory",
       [](DoorRun& r) { std::filesystem::create_directory_symlink(r.layout.nodeDir, r.layout.driveC + "/TWORK"); },
       "Error Changing to Work Drive...\r\nTarnwick Cannot Continue", 255},
  };
  for (const auto& c : cases) {
    // A new board for each row, so one row's damage cannot reach the next.
    DoorRun run(RemoteCallerBoard());
    c.damage(run);
    PtySession& door = run.Start();
    EXPECT_TRUE(door.WaitFor(c.message)) << c.name << ": " << door.Output();
    EXPECT_EQ(door.Wait(), c.code) << c.name;
    // Whatever stopped the start-up, the node's files are all still there.
    if (c.code == 255 && std::string(c.name).find("TWORK") != std::string::npos) {
      // Applies to the two TWORK rows. Where TWORK links to the node directory, clearing it as a
      // work directory would delete these very files.
      for (const std::string* file : {&run.layout.userFile, &run.layout.dropFile, &run.layout.hostConfig}) {
        EXPECT_TRUE(std::filesystem::exists(*file)) << c.name << ": " << *file;
      }
    }
  }
}

}  // namespace
}  // namespace tw
