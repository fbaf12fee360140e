/*
 * Drives the options screen of the W command from keystroke to stored record. A test builds a
 * DoorFixture, prepares the user record and the session, writes the user file, queues the caller's
 * keys on a fake remote line and then runs EditOptions, either directly or through RunCommand. The
 * editor runs to its end inside that one call, so the queued keys must include the Enter that
 * leaves the screen. Results are read from three places: the record and session limits in memory,
 * the user file on disk, and the bytes sent to the line, which some tests feed to a VtScreen to
 * see where they land.
 */
#include "door/commands/options_editor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "door/call/line_charset.h"
#include "door/command_loop.h"
#include "test_support/door_fixture.h"
#include "test_support/vt_screen.h"

namespace tw {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A remote caller at 2400 (speed class 4): the third column of each table.
void At2400(DoorFixture& f) {
  // The four columns hold different numbers, so reading the wrong one shows up. The third gives
  // defaults 30 and 300 and maxima 70 and 700.
  GeneralConfig& g = f.call.config.general;
  g.defaultMsgsPerConf = {10, 20, 30, 40};
  g.defaultMsgsPerPacket = {100, 200, 300, 400};
  g.maxMsgsPerConf = {50, 60, 70, 80};
  g.maxMsgsPerPacket = {500, 600, 700, 800};
  f.call.state.params.speedClass = 4;
  // The limits in force start at the third column's defaults, so a refused answer must still find
  // 30 and 300 here afterwards.
  f.call.state.params.maxMsgsPerConf = 30;
  f.call.state.params.maxMsgsPerPacket = 300;
}

// What a case expects after the screen is left. The member defaults describe an untouched caller,
// so a case names only the values that differ.
struct Outcome {
  // The stored choices. A stored 0 means unlimited for the size and the speed's default for the
  // two message counts.
  uint16_t size = 0, perConf = 0, perPacket = 0;
  // The limits in force for this session, kept apart from the stored ones: a stored 0 goes with an
  // effective 200 or 32767, never with 0.
  int32_t effectivePerConf = 200, effectivePerPacket = 32767;  // a local login's defaults
  bool own = false, empty = false;
};

// Out-of-range or unreadable answers must leave both the stored and the effective value alone. A
// number is read up to the first other character, so 12ab gives 12 while x12 gives nothing.
TEST(EditOptions, StoresAnswersInRangeAndIgnoresTheRest) {
  struct Case {
    const char* name;
    // Null leaves the fixture as it is. Otherwise it runs before the user file is written, so the
    // file holds the same starting values as memory.
    std::function<void(DoorFixture&)> setUp;
    const char* typed;  // the answers before the Enter that leaves
    Outcome want;
  } cases[] = {
      {"size in K", nullptr, "1\r120\r", {.size = 120}},
      {"size at the 16-bit top", nullptr, "1\r65535\r", {.size = 65535}},
      {"size past 16 bits changes nothing", nullptr, "1\r65536\r", {}},
      {"size 0 is unlimited", [](DoorFixture& f) { f.call.user.tpa.SetPacketSizeLimit(50); }, "1\r0\r", {}},
      {"size: letters, Enter and a sign change nothing", nullptr, "1\rx12\r1\r\r1\r-5\r", {}},
      {"size: a number followed by letters", nullptr, "1\r12ab\r", {.size = 12}},
      {"per conference 0 is the speed default",
       [](DoorFixture& f) {
         // Record and session both start at 25, so the answer 0 has to reset both: the record to 0
         // and the session to 200.
         f.call.user.tpa.SetMsgsPerConf(25);
         f.call.state.params.maxMsgsPerConf = 25;
       },
       "2\r0\r",
       {}},
      {"per conference above the local maximum", nullptr, "2\r32768\r", {}},
      {"per conference at the local maximum", nullptr, "2\r32767\r", {.perConf = 32767, .effectivePerConf = 32767}},
      {"per packet", nullptr, "3\r12\r", {.perPacket = 12, .effectivePerPacket = 12}},
      {"at 2400: above the column's maximum",
       At2400,
       "2\r71\r3\r701\r",
       {.effectivePerConf = 30, .effectivePerPacket = 300}},
      {"at 2400: the column's maximum",
       At2400,
       "2\r70\r3\r700\r",
       {.perConf = 70, .perPacket = 700, .effectivePerConf = 70, .effectivePerPacket = 700}},
      {"at 2400: back to the column's default",
       [](DoorFixture& f) {
         // At2400 comes first because it sets the session's packet limit to 300; called last, it
         // would overwrite the 5 that this case must get rid of.
         At2400(f);
         f.call.user.tpa.SetMsgsPerPacket(5);
         f.call.state.params.maxMsgsPerPacket = 5;
       },
       "3\r0\r",
       {.effectivePerConf = 30, .effectivePerPacket = 300}},
      {"own messages yes, empty packets no",
       [](DoorFixture& f) { f.call.user.tpa.SetEmptyPackets(true); },
       "4\ry\r5\rN\r",
       {.own = true}},
      {"a yes-no answer that is neither", nullptr, "4\rx\r5\r\r", {}},
      {"numbers that are no option, letters, Q and R", nullptr, "6\r0\r9\rz\r#\rr\r", {}},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    f.call.drop.SetByte(drop_field::kAnsi, 1);
    if (c.setUp) c.setUp(f);
    FakeCallerLine& line = f.UseRemoteLine();
    f.WriteUserFile();
    // The added Enter answers the list's own prompt and leaves the screen. The typed string
    // already holds the Enter that closes each question.
    line.QueueInput(std::string(c.typed) + "\r");

    EXPECT_TRUE(RunCommand(f.call, 'W', ' ')) << c.name;

    const UserTpaRecord& t = f.call.user.tpa;
    EXPECT_EQ(t.PacketSizeLimit(), c.want.size) << c.name;
    EXPECT_EQ(t.MsgsPerConf(), c.want.perConf) << c.name;
    EXPECT_EQ(t.MsgsPerPacket(), c.want.perPacket) << c.name;
    EXPECT_EQ(f.call.state.params.maxMsgsPerConf, c.want.effectivePerConf) << c.name;
    EXPECT_EQ(f.call.state.params.maxMsgsPerPacket, c.want.effectivePerPacket) << c.name;
    EXPECT_EQ(t.OwnMessages(), c.want.own) << c.name;
    EXPECT_EQ(t.EmptyPackets(), c.want.empty) << c.name;
    // Saved when the screen is left, at the record's own offsets.
    std::string stored = f.tmp.ReadFile("c/PCB/NODE1/USERS.SYS");
    HostUserData reread = f.call.user;
    ASSERT_TRUE(ReadUserFile(f.fs, "C:\\PCB\\NODE1", reread).ok());
    EXPECT_EQ(reread.tpa.bytes, t.bytes) << c.name;
    // The options record is located from the end of the file: 20 bytes plus one for each
    // conference area lie between its start and the end. With 10 areas it would start 30 bytes
    // before the end.
    size_t tpaAt = stored.size() - 20 - f.call.user.header.conferenceAreas;
    // Bytes 4 and 5 of the record hold the size, low byte first, so 120 is stored as 78 00 in hex.
    // The casts keep a char above 7F from being sign-extended, which would spoil the value for
    // 65535.
    EXPECT_EQ(static_cast<uint8_t>(stored[tpaAt + 4]) | static_cast<uint8_t>(stored[tpaAt + 5]) << 8, c.want.size)
        << c.name;
    EXPECT_TRUE(line.output().ends_with("\r\n\r\n")) << c.name;
  }
}

// The value column comes from the caller's record, the Default= column from the speed. The first
// question of option 2 must quote the same default, with the maximum below it.
TEST(EditOptions, ListsTheLimitsOfTheCallersSpeed) {
  struct Case {
    const char* name;
    std::function<void(DoorFixture&)> setUp;
    const char* conferenceLine;
    const char* packetLine;
    const char* perConfQuestion;
  } cases[] = {
      {"local login", nullptr, "2. Max Messages/Conference    : Default     Default= 200   for your Baud Rate.",
       "3. Max Messages/Packet        : Default     Default= 32767 for your Baud Rate.",
       "Default: 200\nMaximum: 32767"},
      {"2400 with limits of the caller's own",
       [](DoorFixture& f) {
         At2400(f);
         // The session limits stay at 30 and 300, so a list showing 7 and 650 can only have taken
         // them from the record.
         f.call.user.tpa.SetMsgsPerConf(7);
         f.call.user.tpa.SetMsgsPerPacket(650);
       },
       "2. Max Messages/Conference    : 7           Default= 30    for your Baud Rate.",
       "3. Max Messages/Packet        : 650         Default= 300   for your Baud Rate.", "Default: 30\nMaximum: 70"},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    f.call.drop.SetByte(drop_field::kAnsi, 1);
    if (c.setUp) c.setUp(f);
    // The size and the own-messages flag are the same in both cases, which is why 64 K and Yes are
    // written straight into the expected list.
    f.call.user.tpa.SetPacketSizeLimit(64);
    f.call.user.tpa.SetOwnMessages(true);
    FakeCallerLine& line = f.UseRemoteLine();
    f.WriteUserFile();
    // The 2 opens the question that quotes default and maximum, the empty answer changes nothing,
    // and the last Enter leaves.
    line.QueueInput("2\r\r\r");

    EditOptions(f.call);

    // The list stays on the screen above the rows the questions use.
    std::string screen = f.ScreenText();
    EXPECT_THAT(screen, HasSubstr("                          Write Tarnwick Options\n\n"
                                  "1. Max Size of MESSAGES.DAT   : 64 K\n" +
                                  std::string(c.conferenceLine) + "\n" + c.packetLine +
                                  "\n4. Receive Messages YOU Posted: Yes\n5. Receive Pkts with No Msgs  : No\n"))
        << c.name << "\n"
        << screen;
    std::string question = c.perConfQuestion;
    // The table writes the question with a bare newline, but the line carries CR LF, so its one
    // newline is widened before the comparison.
    question.replace(question.find('\n'), 1, "\r\n");
    EXPECT_THAT(line.output(), HasSubstr(question)) << c.name;
  }
}

// Checks the rewrites by where they land on a terminal, not by their bytes. The terminal starts
// with its cursor far from the top, so a list that relied on the cursor being home would appear on
// the wrong rows.
TEST(EditOptions, RewritesValuesInPlaceOnAVtTerminal) {
  DoorFixture f;
  f.call.drop.SetByte(drop_field::kAnsi, 1);
  f.call.state.ansi = true;
  FakeCallerLine& line = f.UseRemoteLine();
  f.WriteUserFile();
  // Sets size 120, 25 per conference, the default per packet and empty packets on, then leaves.
  // Option 4 is not touched, so its row must still say No.
  line.QueueInput("1\r120\r2\r25\r3\r0\r5\ry\r\r");
  VtScreen vt;
  vt.Feed("earlier output\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");  // the cursor is well down the screen

  EditOptions(f.call);

  // The clear homes the cursor, so the list and the rewrites land on their rows.
  EXPECT_THAT(line.output(), HasSubstr("\x1b[2J\x1b[H"));
  vt.Feed(line.output());
  EXPECT_EQ(vt.Row(1), "                          Write Tarnwick Options");
  EXPECT_EQ(vt.Row(3), "1. Max Size of MESSAGES.DAT   : 120 K");
  EXPECT_EQ(vt.Row(4), "2. Max Messages/Conference    : 25          Default= 200   for your Baud Rate.");
  // Rewriting the value must stop short of the Default= text, which is printed once with the list
  // and not sent again on this terminal.
  EXPECT_EQ(vt.Row(5), "3. Max Messages/Packet        : Default     Default= 32767 for your Baud Rate.");
  EXPECT_EQ(vt.Row(6), "4. Receive Messages YOU Posted: No");
  EXPECT_EQ(vt.Row(7), "5. Receive Pkts with No Msgs  : Yes");
  EXPECT_EQ(vt.Row(16), "(#) to Change, (R)e-List Options, or (Enter) alone to Exit:");
  // The door's own screen agrees.
  EXPECT_THAT(f.ScreenText(), HasSubstr("1. Max Size of MESSAGES.DAT   : 120 K\n")) << f.ScreenText();
}

TEST(EditOptions, AUtf8TerminalShowsTheSameCells) {
  // Indexed by the loop's bool: 0 is the CP437 run, 1 the UTF-8 run.
  std::string snapshots[2];
  for (bool utf8 : {false, true}) {
    DoorFixture f;
    f.call.drop.SetByte(drop_field::kAnsi, 1);
    f.call.state.ansi = true;
    FakeCallerLine& line = f.UseRemoteLine();
    f.WriteUserFile();
    if (utf8) {
      f.call.services.charsetSetting = "utf8";
      ChooseLineCharset(f.call);
    }
    // The keys are queued only after the charset is settled, so that step cannot use up any of
    // them.
    line.QueueInput("1\r120\r2\r25\r3\r0\r5\ry\r\r");
    EditOptions(f.call);
    VtScreen vt(24, 80, true);
    vt.Feed("earlier output\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    if (utf8) {
      vt.Feed(line.output());
    } else {
      // The same output needs the feed that matches its encoding. Both snapshots then hold decoded
      // cells and can be compared directly.
      vt.FeedCp437(line.output());
    }
    snapshots[utf8] = vt.Snapshot();
  }
  EXPECT_EQ(snapshots[1], snapshots[0]);
}

// Every option's line in the list and what an answer to it sends: on an ANSI
// terminal the value rewritten at its row, column 33 (even when unchanged, but
// not after a refused number); on a plain one the whole line again, only when
// the answer changed it.
TEST(EditOptions, EachOptionsLineAndWhatAnAnswerSends) {
  // Both sequences begin with a 0, which resets the attributes, so the colour does not depend on
  // what was sent before.
  const std::string G = "\x1b[0;40;1;32m", T = "\x1b[0;40;37m";  // @X0A and the text colour @X07
  // Each label is 32 characters long, which puts the value at column 33, the column the rewrites
  // move to.
  const std::string size = "1. Max Size of MESSAGES.DAT   : ", perConf = "2. Max Messages/Conference    : ",
                    perPacket = "3. Max Messages/Packet        : ", own = "4. Receive Messages YOU Posted: ",
                    empty = "5. Receive Pkts with No Msgs  : ";
  const std::string confDefault = "Default= 200   for your Baud Rate.",
                    packetDefault = "Default= 32767 for your Baud Rate.";
  // One change seen on both kinds of terminal. An empty rewrite or reprint is a claim of its own:
  // nothing may be sent between the echoed answer and the next prompt's output.
  struct Case {
    const char* name;
    std::function<void(UserTpaRecord&)> setUp;
    const char* typed;    // the option's digit and the answer
    std::string listed;   // the option's line in the list, ANSI bytes
    std::string answer;   // the answer as echoed, after the question
    // A number is padded to 12 characters so that it covers a longer Unlimited or Default, and No
    // gets one blank to wipe the s of Yes. Unlimited and Default go out bare, since the numbers
    // they replace are shorter.
    std::string rewrite;  // ANSI: sent after the answer
    std::string reprint;  // plain: the line sent again, or "" for none
  } cases[] = {
      {"size", nullptr, "1\r120\r", size + G + "Unlimited" + T, "change: 120", "\x1b[3;33H" + G + "120 K       " + T,
       size + "120 K"},
      {"size back to unlimited", [](UserTpaRecord& t) { t.SetPacketSizeLimit(64); }, "1\r0\r", size + G + "64 K" + T,
       "change: 0", "\x1b[3;33H" + G + "Unlimited" + T, size + "Unlimited"},
      {"size refused", nullptr, "1\rx\r", size + G + "Unlimited" + T, "change: x", "", ""},
      {"per conference", nullptr, "2\r25\r", perConf + G + "Default     " + T + confDefault + T, "unchanged: 25",
       "\x1b[4;33H" + G + "25          " + T, perConf + "25          " + confDefault},
      {"per conference back to the default", [](UserTpaRecord& t) { t.SetMsgsPerConf(25); }, "2\r0\r",
       perConf + G + "25          " + T + confDefault + T, "unchanged: 0", "\x1b[4;33H" + G + "Default" + T,
       perConf + "Default     " + confDefault},
      {"per conference above the maximum", nullptr, "2\r40000\r", perConf + G + "Default     " + T + confDefault + T,
       "unchanged: 40000", "", ""},
      {"per packet", nullptr, "3\r12\r", perPacket + G + "Default     " + T + packetDefault + T, "unchanged: 12",
       "\x1b[5;33H" + G + "12          " + T, perPacket + "12          " + packetDefault},
      {"own messages on", nullptr, "4\ry\r", own + G + "No" + T, "Change: y", "\x1b[6;33H" + G + "Yes" + T,
       own + "Yes"},
      {"own messages: neither yes nor no", [](UserTpaRecord& t) { t.SetOwnMessages(true); }, "4\rx\r",
       own + G + "Yes" + T, "Change: x", "\x1b[6;33H" + G + "Yes" + T, ""},
      {"empty packets off", [](UserTpaRecord& t) { t.SetEmptyPackets(true); }, "5\rn\r", empty + G + "Yes" + T,
       "Change: n", "\x1b[7;33H" + G + "No " + T, empty + "No"},
      {"empty packets: yes again", [](UserTpaRecord& t) { t.SetEmptyPackets(true); }, "5\rY\r", empty + G + "Yes" + T,
       "Change: Y", "\x1b[7;33H" + G + "Yes" + T, ""},
  };
  for (const auto& c : cases) {
    for (bool ansi : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (ansi ? ", ANSI" : ", plain"));
      DoorFixture f;
      f.call.drop.SetByte(drop_field::kAnsi, ansi ? 1 : 0);
      f.call.state.ansi = ansi;
      if (c.setUp) c.setUp(f.call.user.tpa);
      FakeCallerLine& line = f.UseRemoteLine();
      f.WriteUserFile();
      line.QueueInput(std::string(c.typed) + "\r");

      EditOptions(f.call);

      const std::string& out = line.output();
      if (ansi) {
        // The leading line break ties the match to the start of a line in the list.
        EXPECT_THAT(out, HasSubstr("\r\n" + c.listed)) << out;
        // The clearing of row 22 opens the next prompt. Matching it right after the rewrite proves
        // that nothing else was sent, and that a refused number sent no rewrite at all.
        EXPECT_THAT(out, HasSubstr(c.answer + c.rewrite + "\x1b[22;0H\x1b[K")) << out;
      } else {
        // Without a reprint the blank line and the prompt must follow the echo directly. With one,
        // the changed line comes between them.
        std::string reprint = c.reprint.empty() ? "" : "\r\n" + c.reprint;
        EXPECT_THAT(out, HasSubstr(c.answer + reprint + "\r\n\r\n(#) to Change")) << out;
      }
    }
  }
}

// Before each question the rows it uses are cleared, bottom up; the digit of
// an option clears the first again for the explanation, any other digit too.
TEST(EditOptions, TheQuestionRowsAreClearedBeforeEachQuestion) {
  // A digit clears row 16 at once, and the next prompt then clears rows 22 up to 16, so 7 sends
  // the clearing of row 16 twice. The z is no digit and goes straight to the bottom-up clearing.
  // On a plain terminal the same difference shows as four line breaks against two.
  struct Case {
    bool ansi;
    const char* typed;
    const char* sent;  // from the echoed key to the next question
  } cases[] = {
      {true, "7\r",
       "7\x1b[16;0H\x1b[K\x1b[22;0H\x1b[K\x1b[21;0H\x1b[K\x1b[20;0H\x1b[K\x1b[19;0H\x1b[K\x1b[18;0H\x1b[K"
       "\x1b[17;0H\x1b[K\x1b[16;0H\x1b[K\x1b[0;40;1;33m("},
      {true, "z\r", "z\x1b[22;0H\x1b[K\x1b[21;0H\x1b[K"},
      {true, "5\r\r", "5\x1b[16;0H\x1b[KThis option will cause Tarnwick to send you packets"},
      {false, "7\r", "7\r\n\r\n\r\n\r\n(#) to Change"},
      {false, "z\r", "z\r\n\r\n(#) to Change"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    DoorFixture f;
    f.call.drop.SetByte(drop_field::kAnsi, c.ansi ? 1 : 0);
    f.call.state.ansi = c.ansi;
    FakeCallerLine& line = f.UseRemoteLine();
    f.WriteUserFile();
    line.QueueInput(std::string(c.typed) + "\r");
    EditOptions(f.call);
    EXPECT_THAT(line.output(), HasSubstr(c.sent)) << line.output();
  }
}

TEST(EditOptions, PlainTerminalGetsNoEscapesAndTheChangedLineAgain) {
  DoorFixture f;  // offset 128 is 0, graphics mode off
  FakeCallerLine& line = f.UseRemoteLine();
  f.WriteUserFile();
  // Sets size 120, answers option 4 with neither yes nor no, lists again with r, and leaves with
  // the last Enter.
  line.QueueInput("1\r120\r4\rx\rr\r\r");

  EditOptions(f.call);

  const std::string& out = line.output();
  EXPECT_THAT(out, Not(HasSubstr("\x1b"))) << out;
  EXPECT_EQ(f.call.user.tpa.PacketSizeLimit(), 120);
  const std::string sizeLine = "\r\n1. Max Size of MESSAGES.DAT   : ";
  size_t answer = out.find("alone for no change: 120");
  ASSERT_NE(answer, std::string::npos);
  // The text searched for is 24 characters long, so the match must begin right behind the echoed
  // 120.
  EXPECT_EQ(out.find(sizeLine + "120 K", answer), answer + 24);  // printed again after the change
  // No change, no line; R lists them all again.
  size_t own = out.find("alone for no Change: x");
  ASSERT_NE(own, std::string::npos);
  // Here the text is 22 characters long. The prompt following it directly shows that the unchanged
  // line was not printed.
  EXPECT_EQ(out.find("\r\n\r\n(#) to Change", own), own + 22);
  // The search starts behind option 4's answer, so it cannot find the earlier reprint, and the 2.
  // after the line shows that it belongs to a full list.
  EXPECT_NE(out.find(sizeLine + "120 K\r\n2.", own), std::string::npos);
}

// Answering n while the flag is already off keeps the packet, so it is a changed value that drops
// it, not merely an answered question.
TEST(EditOptions, AChangeDropsTheWaitingPacket) {
  struct Case {
    const char* typed;
    bool dropped;
  } cases[] = {{"1\r9\r\r", true}, {"4\rn\r\r", false}, {"\r", false}};
  for (const auto& c : cases) {
    DoorFixture f;
    f.WriteUserFile();
    const std::string packet = "c/PCB/NODE1/" + f.call.packets.qwkPacketName;
    f.tmp.WriteFile(packet, "an earlier packet");
    FakeCallerLine& line = f.UseRemoteLine();
    line.QueueInput(c.typed);
    EditOptions(f.call);
    EXPECT_EQ(!f.tmp.Exists(packet), c.dropped) << c.typed;
  }
}

}  // namespace
}  // namespace tw
