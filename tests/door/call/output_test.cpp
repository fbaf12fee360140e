#include "door/call/output.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "door/call/line_input.h"
#include "door/call/logoff.h"
#include "shared/format.h"
#include "test_support/door_fixture.h"

namespace tw {
namespace {

using ::testing::HasSubstr;

TEST(PrintText, ColourCodesBecomeAnsiOnlyInGraphicsMode) {
  struct Case {
    bool ansi;
    const char* text;
    const char* sent;
  } cases[] = {
      {false, "@X0EHello", "Hello"},
      {true, "@X0EHello", "\x1b[0;40;1;33mHello"},
      {false, "@CLS@x", "\x1b[2Jx"},  // clear screen goes out in both modes
      {false, "@cls@", "@cls@"},
      {true, "50@ off", "50@ off"},
      {true, "bad @XZ1 code", "bad @XZ1 code"},  // a code with a bad digit prints as text
      {true, "cut @X0", "cut @X0"},              // no read past the end of the text
      {false, "a\nb", "a\r\nb"},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    FakeCallerLine& line = f.UseRemoteLine();
    f.call.state.ansi = c.ansi;
    PrintText(f.call, c.text);
    EXPECT_EQ(line.output(), c.sent) << c.text;
  }
}

// The bytes as given, 0 included, whatever the graphics mode: the callers
// decide whether the terminal takes them. The local screen follows them too.
TEST(MoveCursor, SendsTheRowAndColumnAsGivenAndClearToLineEndItsCode) {
  struct Case {
    const char* name;
    std::function<void(DoorCall&)> send;
    const char* sent;
  } cases[] = {
      {"a row and column", [](DoorCall& call) { MoveCursor(call, 3, 33); }, "\x1b[3;33H"},
      {"column 0", [](DoorCall& call) { MoveCursor(call, 16, 0); }, "\x1b[16;0H"},
      {"both 0", [](DoorCall& call) { MoveCursor(call, 0, 0); }, "\x1b[0;0H"},
      {"three digits", [](DoorCall& call) { MoveCursor(call, 100, 132); }, "\x1b[100;132H"},
      {"clear to the line's end", [](DoorCall& call) { ClearToLineEnd(call); }, "\x1b[K"},
  };
  for (const auto& c : cases) {
    for (bool ansi : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (ansi ? ", graphics mode" : ""));
      DoorFixture f;
      FakeCallerLine& line = f.UseRemoteLine();
      f.call.state.ansi = ansi;
      c.send(f.call);
      EXPECT_EQ(line.output(), c.sent);
    }
  }
  DoorFixture f;
  f.UseRemoteLine();
  PrintText(f.call, "first\nsecond line");
  MoveCursor(f.call, 2, 3);
  ClearToLineEnd(f.call);
  PrintText(f.call, "X");
  EXPECT_EQ(f.ScreenText().substr(0, 10), "first\nseX\n");
}

TEST(PrintText, GoesToTheLineInRunsAndWaitsForRoomBetweenThem) {
  std::string text, sent;
  for (int i = 0; i < 150; ++i) {
    text += "line " + std::to_string(i) + " of the text\n";
    sent += "line " + std::to_string(i) + " of the text\r\n";
  }
  text = "@X0E" + text + "@X07end";
  sent = "\x1b[0;40;1;33m" + sent + "\x1b[0;40;37mend";
  struct Case {
    const char* name;
    int heldFree;  // free queue bytes reported for a while, -1 for none held
    int maxWrites;
  } cases[] = {
      {"room for everything", -1, 8},  // the codes, then the text in parts of the queue's 1024 bytes
      {"little room at first", 20, 400},
  };
  for (const Case& c : cases) {
    DoorFixture f;
    FakeCallerLine& line = f.UseRemoteLine();
    f.call.state.ansi = true;
    if (c.heldFree >= 0) line.HoldTxFree(c.heldFree, 100);
    PrintText(f.call, text);
    EXPECT_EQ(line.output(), sent) << c.name;
    EXPECT_LE(line.stats.writes, c.maxWrites) << c.name;
  }
}

// Conference lines gathered in a batch reach the caller in order, whole,
// in few writes, and never after anything printed later.
TEST(SendHeldLater, BatchedLinesGoOutInOrderBeforeAnythingElse) {
  // About as long as a conference's line: ten fill the line's queue.
  const std::string pad(80, '.');
  auto lineText = [&](int i) { return Format("line %2d \x83 ", i) + pad + "\n"; };
  auto lineSent = [&](int i, bool utf8) {
    return Format("line %2d ", i) + (utf8 ? "\xC3\xA2 " : "\x83 ") + pad + "\r\n";
  };
  struct Case {
    const char* name;
    bool batch;
    bool utf8;
    int ticksBetween;  // the fake clock moves on this much after each line
    int maxWrites;     // for the 40 lines
  };
  const Case cases[] = {
      {"no batch: each line at once", false, false, 0, 40},
      {"a batch, sent as the queue fills, each in one write", true, false, 0, 4},
      {"a batch for a UTF-8 caller", true, true, 0, 4},
      {"a batch whose lines come a tick apart", true, false, 1, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture f;
    FakeCallerLine& line = f.UseRemoteLine();
    f.call.charset.utf8 = c.utf8;
    std::string sent;
    {
      std::optional<LineBatch> batch;
      if (c.batch) batch.emplace(f.call);
      for (int i = 0; i < 40; ++i) {
        std::string held;
        PrintTextHeld(f.call, lineText(i), held);
        SendHeldLater(f.call, held);
        EXPECT_TRUE(held.empty());
        sent += lineSent(i, c.utf8);
        f.clock.AdvanceTicks(static_cast<uint32_t>(c.ticksBetween));
        if (c.ticksBetween > 0) {  // at most the line just given waits
          EXPECT_GE(line.output().size() + lineSent(i, c.utf8).size(), sent.size()) << "a line waited past a tick";
        }
      }
      EXPECT_LE(line.stats.writes, c.maxWrites);
      PrintText(f.call, "Total\n");  // what is printed next follows the batch
      sent += "Total\r\n";
      EXPECT_EQ(line.output(), sent);
    }
    // A line gathered as the batch ended still goes before the next output.
    {
      LineBatch batch(f.call);
      std::string held;
      PrintTextHeld(f.call, lineText(40), held);
      SendHeldLater(f.call, held);
    }
    DrainOutput(f.call);
    EXPECT_EQ(line.output(), sent + lineSent(40, c.utf8));
  }
}

TEST(PutChar, BellGoesToTheCallerButNotTheLocalScreen) {
  DoorFixture f;
  FakeCallerLine& line = f.UseRemoteLine();
  PrintText(f.call, "a\ab");
  EXPECT_EQ(line.output(), "a\ab");
  EXPECT_EQ(f.ScreenText().substr(0, 2), "ab");
}

TEST(PutChar, WaitsForQueueSpaceAndEndsTheCallWhenCarrierIsGone) {
  DoorFixture f;
  FakeCallerLine& line = f.UseRemoteLine();
  f.WriteUserFile();
  line.HoldTxFree(9);
  line.DropCarrier();
  EXPECT_EQ(f.RunToEnd([&] { PutChar(f.call, 'x'); }), 0);
  EXPECT_THAT(f.CallerLog(), HasSubstr("Lost Carrier..."));
}

// A caller who stops reading: no byte leaves the line. After 60 seconds of
// that the carrier counts as lost; a caller who reads, however slowly, is
// waited for; and logoff gives up after its own bound and writes its files.
TEST(PutChar, ALineThatTakesNothingFor60SecondsHasLostItsCaller) {
  struct Case {
    const char* name;
    int stalledPolls;  // polls of PortTxFree reporting no room, then the queue empties
    bool lost;
  };
  // A poll sleeps 2 ms of the fake clock: 30,000 polls are a minute.
  const Case cases[] = {
      {"never reads", -1, true},
      {"reads after 59 seconds", 29500, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture f;
    FakeCallerLine& line = f.UseRemoteLine();
    f.WriteUserFile();
    f.tmp.WriteFile("c/PCB/NODE1/PCBOARD.SYS", std::string(142, '\0'));
    line.HoldTxFree(0, c.stalledPolls);
    const uint32_t start = f.clock.Ticks();
    int code = f.RunToEnd([&] { PrintText(f.call, "more text"); });
    const uint32_t waited = f.clock.Ticks() - start;
    if (c.lost) {
      EXPECT_EQ(code, 0);
      EXPECT_THAT(f.CallerLog(), HasSubstr("Output Stalled for 60 Seconds..."));
      EXPECT_THAT(f.CallerLog(), HasSubstr("Lost Carrier..."));
      EXPECT_THAT(f.CallerLog(), HasSubstr("Off Thru Tarnwick Door"));
      EXPECT_GE(waited, kStalledOutputTicks);
      EXPECT_LT(waited, kStalledOutputTicks + 3 * 18);  // and logoff adds nothing long
    } else {
      EXPECT_EQ(code, -1);
      EXPECT_EQ(line.output(), "more text");
    }
  }
}

TEST(Logoff, DrainsABlockedLineForABoundedTimeThenWritesItsFiles) {
  DoorFixture f;
  FakeCallerLine& line = f.UseRemoteLine();
  f.WriteUserFile();
  f.tmp.WriteFile("c/PCB/NODE1/PCBOARD.SYS", std::string(142, '\0'));
  f.tmp.WriteFile("c/PCB/GOODBYE", std::string(5000, 'g') + "\n");
  f.call.host.goodbyeFile = "C:\\PCB\\GOODBYE";
  line.HoldTxFree(0);
  const uint32_t start = f.clock.Ticks();
  EXPECT_EQ(f.RunToEnd([&] { Logoff(f.call, LogoffMode::kGoodbye); }), 0);
  EXPECT_LT(f.clock.Ticks() - start, kLogoffDrainTicks + 10 * 18);  // the drain bound and logoff's own waits
  EXPECT_THAT(f.CallerLog(), HasSubstr("Off Thru Tarnwick Door"));
  EXPECT_EQ(f.tmp.ReadFile("c/PCB/NODE1/PCBOARD.SYS").substr(9, 119), std::string(119, ' '));
  EXPECT_EQ(line.stats.dtrDrops, 1);  // still hung up
}

TEST(EditLine, TakesPrintableCharactersUpToTheFieldLength) {
  struct Case {
    const char* typed;
    int length;
    const char* field;
  } cases[] = {
      {"dg\r", 2, "dg"},
      {"abc\r", 2, "ab"},  // a third character is not taken
      {"\bx\r", 2, "x"},   // backspace at the start does nothing
      {"ab\x7f"
       "c\r",
       2, "ac"},                            // DEL is a backspace
      {"   \r", 3, ""},                     // blanks only come back empty
      {"\xff\xfb\x01z\x1b[A\r", 4, "z[A"},  // telnet bytes and escapes never overflow the field
  };
  for (const auto& c : cases) {
    DoorFixture f;
    FakeCallerLine& line = f.UseRemoteLine();
    line.QueueInput(c.typed);
    EXPECT_EQ(ReadLine(f.call, c.length), c.field) << c.typed;
  }
}

}  // namespace
}  // namespace tw
