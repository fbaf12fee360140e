// The caller's character set end to end: the real door on a pty, a VT-style
// terminal (libvterm) on the caller's side answering what the door asks, and
// the same call on a UTF-8 and a code page 437 terminal side by side. Also
// what the sysop's own terminal shows when a start-up fails or goes away.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "e2e/door_run.h"
#include "platform/utf8.h"
#include "test_support/vt_screen.h"

namespace tw {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The version's sharp s, as each terminal gets it.
constexpr char kVersionCp437[] = "2.00\xE1"
                                 "27b";
constexpr char kVersionUtf8[] = "2.00\xC3\x9F"
                                "27b";

// Runs the door's start against a terminal that answers queries (or not)
// until the news pause, feeding what arrives into the terminal.
void StartAgainst(DoorRun& run, VtScreen* answering, const std::string& charset) {
  PtySession& door = run.Start({{"TARNWICK_CHARSET", charset}});
  size_t fed = 0;
  for (int i = 0; i < 500 && door.Output().find(kPause) == std::string::npos; ++i) {
    door.Drain(20);
    if (answering) {
      answering->Feed(std::string_view(door.Output()).substr(fed));
      fed = door.Output().size();
      if (std::string a = answering->TakeAnswers(); !a.empty()) door.Send(a);
    }
  }
}

TEST(LineCharsetCall, AutoAsksTheTerminalAndNeverWaitsForOneThatKeepsQuiet) {
  struct Case {
    const char* what;
    bool answers;
    bool utf8Terminal;
    const char* version;
  } cases[] = {
      {"a UTF-8 terminal", true, true, kVersionUtf8},
      {"a terminal that shows two characters", true, false, kVersionCp437},
      {"a terminal that never answers", false, false, kVersionCp437},
  };
  for (const Case& c : cases) {
    BoardOptions o = RemoteCallerBoard();
    DoorRun run(o);
    VtScreen terminal(24, 80, c.utf8Terminal);
    StartAgainst(run, c.answers ? &terminal : nullptr, "auto");
    PtySession& door = *run.door;
    ASSERT_THAT(door.Output(), HasSubstr(kPause)) << c.what;
    const std::string& out = door.Output();
    EXPECT_THAT(out, HasSubstr("\xC3\xA9\x1b[6n")) << c.what;
    EXPECT_THAT(out, HasSubstr(c.version)) << c.what;
    // The first prompt sees only what the caller types.
    ASSERT_TRUE(run.Type("\r", kPrompt)) << c.what;
    ASSERT_TRUE(run.Type("x\r", kPrompt)) << c.what;  // expert mode: the menu goes
    EXPECT_THAT(door.SinceMark(), Not(HasSubstr("Invalid"))) << c.what;
    ASSERT_TRUE(run.Type("q\r", "Returning to PCBoard...")) << c.what;
    EXPECT_EQ(door.Wait(), 0) << c.what;
  }
}

// The cells a caller sees on a UTF-8 terminal are those a code page 437
// terminal shows, on every screen of a call: the same keys typed into both
// doors, the screens compared after each answer.
TEST(LineCharsetCall, EveryScreenShowsTheSameCellsInBothCharacterSets) {
  struct Step {
    const char* typed;
    const char* expect;
  } steps[] = {
      {"\r", kPrompt},
      {"?\r", "Enter Letter you need help with (Enter)=none? "},
      {"d\r", kPause},
      {"\r", kPrompt},
      {"v\r", kPause},
      {"\r", kPrompt},
      {"s\r", "Select a Network"},
      {"\r", "uit: "},
      {"3\r", "ALL ? "},
      {"a\r", "no change? "},
      {"0\r", "uit: "},
      {"q\r", kPause},
      {"\r", kPrompt},
      {"w\r", "alone to Exit: "},
      {"\r", kPause},
      {"\r", kPrompt},
      {"c\r", "(Enter)=no change? "},
      {"\r", kPause},
      {"\r", kPrompt},
      {"t\r", "Default Protocol Desired (Enter)=no change? "},
      {"\r", kPause},
      {"\r", kPrompt},
      {"f\r", kPause},
      {"\r", kPrompt},
      {"b\r", kPause},
      {"\r", kPrompt},
      {"r\r", "or [Enter] to Abort: "},
      {"\r", kPause},
      {"\r", kPrompt},
      {"d\r", "oodbye When Done? "},
      {"n\r", kPause},
      {"\r", kPrompt},
      {"m\r", kPause},
      {"\r", kPrompt},
      {"g\r", "Thanks for Calling, "},
  };
  DoorRun cp437Run(RemoteCallerBoard());
  DoorRun utf8Run(RemoteCallerBoard());
  DoorRun* runs[2] = {&cp437Run, &utf8Run};
  VtScreen screens[2] = {VtScreen(24, 80, true), VtScreen(24, 80, true)};
  size_t fed[2] = {0, 0};
  cp437Run.Start({{"TARNWICK_CHARSET", "cp437"}});
  utf8Run.Start({{"TARNWICK_CHARSET", "utf8"}});
  // The minutes of the call may tick over between the two: the digits
  // before " min. left)" and after "Minutes Used: " are not compared.
  auto masked = [](std::string s) {
    auto blank = [&](size_t from, size_t to) {
      for (size_t i = from; i < to; ++i) s[i] = '#';
    };
    for (size_t at = s.find(" min. left)"); at != std::string::npos; at = s.find(" min. left)", at + 1)) {
      size_t start = at;
      while (start > 0 && std::isdigit(static_cast<unsigned char>(s[start - 1]))) --start;
      blank(start, at);
    }
    const std::string used = "Minutes Used: ";
    for (size_t at = s.find(used); at != std::string::npos; at = s.find(used, at + 1)) {
      size_t end = at + used.size();
      while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
      blank(at + used.size(), end);
    }
    return s;
  };
  auto snapshot = [&](int i) {
    const std::string& out = runs[i]->door->Output();
    if (i == 0) {
      screens[i].FeedCp437(std::string_view(out).substr(fed[i]));
    } else {
      screens[i].Feed(std::string_view(out).substr(fed[i]));
    }
    fed[i] = out.size();
    return masked(screens[i].Snapshot());
  };
  // Both have shown everything of a step once their screens agree; the
  // rest of a step's output may come just after its last text.
  auto compare = [&](const std::string& where) {
    std::string a = snapshot(0), b = snapshot(1);
    for (int tries = 0; tries < 50 && a != b; ++tries) {
      for (DoorRun* r : runs) r->door->Drain(100);
      a = snapshot(0);
      b = snapshot(1);
    }
    EXPECT_EQ(b, a) << where;
  };
  for (DoorRun* r : runs) ASSERT_TRUE(r->door->WaitFor(kPause, 15000)) << r->door->Output();
  compare("the start");
  EXPECT_THAT(utf8Run.door->Output(), HasSubstr(kVersionUtf8));
  for (const Step& s : steps) {
    for (DoorRun* r : runs) ASSERT_TRUE(r->Type(s.typed, s.expect, 30000)) << s.typed << r->door->SinceMark();
    compare(std::string("after ") + s.typed);
  }
  for (DoorRun* r : runs) EXPECT_EQ(r->door->Wait(), 0);
  // The screens had more than ASCII to compare: the menu's box lines, the version.
  const std::string& plain = cp437Run.door->Output();
  EXPECT_GT(std::count_if(plain.begin(), plain.end(), [](char c) { return static_cast<uint8_t>(c) >= 0x80; }), 100);
  // Everything the UTF-8 caller got was well-formed UTF-8.
  const std::string& out = utf8Run.door->Output();
  for (size_t i = 0; i < out.size();) {
    const size_t n = DecodeUtf8At(out, i).length;
    ASSERT_NE(n, 0u) << "at " << i << ": " << out.substr(i > 40 ? i - 40 : 0, 80);
    i += n;
  }
}

// A start-up failure after the sysop's screen has opened is on the terminal
// after it is given back, not wiped with the screen.
TEST(LineCharsetCall, AFatalStartUpMessageStaysReadableAfterTheScreenIsRestored) {
  struct Case {
    const char* what;
    bool remote;
    std::map<std::string, std::string> env;
    bool workDirInTheWay;
    const char* message;
  } cases[] = {
      {"a line that cannot be opened", true, {{"TARNWICK_PORT", "fd:77"}}, false, "Error Opening Com Port - Error: 4"},
      {"a work directory in the way", false, {}, true, "Error Changing to Work Drive..."},
  };
  for (const Case& c : cases) {
    DoorRun run(RemoteCallerBoard(), c.remote);
    if (c.workDirInTheWay) std::ofstream(run.layout.driveC + "/TWORK") << "x";
    std::map<std::string, std::string> env = c.env;
    env["TERM"] = "xterm";
    PtySession& door = run.Start(env);
    EXPECT_EQ(door.Wait(), 255) << c.what;
    door.Drain(100);
    const std::string& out = door.Output();
    const size_t restored = out.rfind("\x1b[?1049l");
    ASSERT_NE(restored, std::string::npos) << c.what << ": the screen was never taken\n" << out;
    EXPECT_THAT(out.substr(restored), HasSubstr(c.message)) << c.what;
  }
}

// A local login's keyboard is its caller: when the sysop's terminal goes away
// the call ends as for a lost carrier, with its files written, at once.
TEST(LineCharsetCall, ALocalLoginEndsWhenItsTerminalHangsUp) {
  BoardOptions o = RemoteCallerBoard();
  o.graphics = false;
  DoorRun run(o, /*remote=*/false);
  PtySession& door = run.Start();
  ASSERT_TRUE(door.WaitFor("Continue?")) << door.Output();
  ASSERT_TRUE(run.Type("\r", "Command?"));
  door.HangUp();
  EXPECT_EQ(door.Wait(15000), 0);
  const std::string log = run.CallerLog();
  EXPECT_THAT(log, HasSubstr("      Local Terminal Closed..."));
  EXPECT_THAT(log, HasSubstr("      Lost Carrier..."));
  EXPECT_THAT(log, HasSubstr("Off Thru Tarnwick Door"));
  EXPECT_EQ(run.File(run.layout.dropFile).substr(9, 119), std::string(119, ' '));
}

}  // namespace
}  // namespace tw
