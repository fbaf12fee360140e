// The demo as a user runs it, on ptys: scripts/demo.sh makes a call, the
// caller selects a conference with S and leaves with G, the script folds the
// call back into the board's user files; the sysop edits the caller's
// messages per conference in sysman; `scripts/demo.sh --again` starts the next
// call, which shows both.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/door_run.h"
#include "e2e/program_run.h"
#include "test_support/temp_dir.h"
#include "test_support/watched_screen.h"

namespace tw {
namespace {

using ::testing::HasSubstr;

// The end of the select prompt, matched as a fragment after a network has been chosen and again
// after each change.
constexpr char kSelectPrompt[] = "uit: ";

// One demo board in its own scratch directory. The members are initialised in the order they
// stand, so tmp must come before board, and board before env, which hands the path to the script.
// Scripts started from the same Demo share the board, which is how `--again` finds what the first
// call left.
struct Demo {
  TempDir tmp;
  std::string board = tmp.Path("demo");
  std::map<std::string, std::string> env = {
      {"TW_SKIP_DEPS", "1"}, {"TW_BUILD_DIR", TW_BUILD_DIR}, {"TW_DEMO_DIR", board}};

  // Takes args by value because it puts the shell and the script's path in front: {"--again"}
  // becomes bash, demo.sh, --again.
  std::unique_ptr<PtySession> Script(std::vector<std::string> args) const {
    args.insert(args.begin(), {"/bin/bash", std::string(TW_SOURCE_DIR) + "/scripts/demo.sh"});
    return std::make_unique<PtySession>(args, env, TW_SOURCE_DIR);
  }
  std::string NodeDir() const { return board + "/c/PCB/NODE1"; }
};

// The mark goes in before the text is sent, so SinceMark() holds the reply to this text and the
// failure messages can print just that.
bool Type(PtySession& s, const std::string& text, const std::string& expect, int timeoutMs = 10000) {
  s.Mark();
  s.Send(text);
  return s.WaitFor(expect, timeoutMs);
}

TEST(DemoCallBack, TheNextCallShowsWhatTheCallerAndTheSysopChanged) {
  Demo demo;
  {
    // Conference 3 unselected to begin with.
    auto first = demo.Script({"--remote", "--no-graphics", "--conferences", "5", "--messages", "12", "--select",
                              "A,S,-,-,S", "--no-sample-reply"});
    PtySession& s = *first;
    // Two minutes, because the script does its own work before the door reaches its first pause.
    ASSERT_TRUE(s.WaitFor(kPause, 120000)) << s.Output();
    ASSERT_TRUE(Type(s, "\r", kPrompt)) << s.SinceMark();
    ASSERT_TRUE(Type(s, "s\r", "Select a Network")) << s.SinceMark();
    ASSERT_TRUE(Type(s, "\r", kSelectPrompt)) << s.SinceMark();
    // Three questions in a row: the conference, the one offering ALL, and the one offering no
    // change. The select prompt must return before q can leave.
    ASSERT_TRUE(Type(s, "3\r", "ALL ? ")) << s.SinceMark();
    ASSERT_TRUE(Type(s, "a\r", "no change? ")) << s.SinceMark();
    ASSERT_TRUE(Type(s, "2\r", kSelectPrompt)) << s.SinceMark();
    ASSERT_TRUE(Type(s, "q\r", kPause)) << s.SinceMark();
    ASSERT_TRUE(Type(s, "\r", kPrompt)) << s.SinceMark();
    // This line comes from the script, after the door has ended; both write to the same pty, so
    // one wait spans the change.
    ASSERT_TRUE(Type(s, "g\r", "The call was folded back into the board's user files.")) << s.SinceMark();
    // The script must be finished before sysman opens the same user files.
    ASSERT_EQ(s.Wait(30000), 0) << s.Output();
    EXPECT_THAT(s.Output(), HasSubstr("The door ended with exit code 0"));
  }
  {
    // The sysop: at most 9 messages per conference for the caller.
    PtySession sysman({"sysman"}, [&] {
      // auto makes a copy, so the added drive setting stays out of the shared kXterm table.
      auto env = kXterm;
      env["TARNWICK_DRIVE_C"] = demo.board + "/c";
      return env;
    }(), demo.NodeDir());
    WatchedScreen w(sysman);
    ASSERT_TRUE(w.Shows("Main Menu")) << sysman.Output();
    sysman.Send("b");
    ASSERT_TRUE(w.Shows("Edit Tarnwick User Record"));
    // The literal is split because a hex escape takes every hex digit that follows: "\x1bf" would
    // be one escape, not Esc and f.
    sysman.Send("\x1b" "f");  // Alt-F
    ASSERT_TRUE(w.Shows("User Name to Find ?"));
    sysman.Send("ROSA MARTINEZ\r");
    ASSERT_TRUE(w.Shows("Record     7 of"));
    // Five steps down reach the limit's field; the blanks after the 9 overwrite digits left from
    // the old value.
    sysman.Send(Repeat(kXtermDown, 5) + "9    ");
    sysman.Send(kXtermPgDn);
    ASSERT_TRUE(w.Shows("Save Record to Disk ?"));
    sysman.Send("\r");
    // Moving on from record 7 to 8 shows that the answer was taken before Esc is sent.
    ASSERT_TRUE(w.Shows("Record     8 of"));
    SendEsc(sysman);
    ASSERT_TRUE(w.Shows("Main Menu"));
    SendEsc(sysman);
    ASSERT_EQ(sysman.Wait(), 0) << sysman.Output();
  }
  {
    auto next = demo.Script({"--again"});
    PtySession& s = *next;
    ASSERT_TRUE(s.WaitFor(kPause, 120000)) << s.Output();
    EXPECT_THAT(s.Output(), HasSubstr("Fresh PCBOARD.SYS and USERS.SYS"));
    ASSERT_TRUE(Type(s, "\r", kPrompt)) << s.SinceMark();
    ASSERT_TRUE(Type(s, "d\r", kReceiveQuestion, 20000)) << s.SinceMark();
    // Copied now, because the next Type() sets a new mark.
    const std::string scan = s.SinceMark();
    EXPECT_THAT(scan, HasSubstr("Messages per Conference: 9")) << scan;
    // With an empty name only the number column has to match, here "\n    3  ".
    EXPECT_TRUE(ScanListed(scan, 3, "")) << scan;  // selected in the first call
    // Counted from conference 0, the first call's A,S,-,-,S leaves 2 and 3 both at "-". Only 3 was
    // then picked, so 2 is the control.
    EXPECT_FALSE(ScanListed(scan, 2, "")) << scan;
    ASSERT_TRUE(Type(s, "n\r", kPause)) << s.SinceMark();
    ASSERT_TRUE(Type(s, "\r", kPrompt)) << s.SinceMark();
    ASSERT_TRUE(Type(s, "g\r", "The door ended with exit code 0")) << s.SinceMark();
    ASSERT_EQ(s.Wait(30000), 0) << s.Output();
  }
}

TEST(DemoCallBack, TheDemoRefusesWhatItCannotDo) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool onTerminal;
    const char* says;
  };
  const Case cases[] = {
      {"the next call on no board", {"--again"}, true, "There is no demo board in"},
      // Never a serial port nobody named: no terminal, no line.
      {"a remote call without a terminal", {"--remote"}, false, "The demo needs a terminal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Demo demo;
    if (c.onTerminal) {
      auto script = demo.Script(c.args);
      EXPECT_EQ(script->Wait(60000), 1);
      EXPECT_THAT(script->Output(), HasSubstr(c.says));
    } else {
      // Put together by hand because Demo::Script always opens a pty, and this row needs a run
      // without one.
      std::vector<std::string> argv = {"/bin/bash", std::string(TW_SOURCE_DIR) + "/scripts/demo.sh"};
      argv.insert(argv.end(), c.args.begin(), c.args.end());
      ProgramResult r = RunProgram(TW_SOURCE_DIR, argv, demo.env, 60000);
      EXPECT_EQ(r.exitCode, 1);
      // Without a pty the error stream is captured apart from the output, so the message is looked
      // for there.
      EXPECT_THAT(r.err, HasSubstr(c.says));
    }
    EXPECT_FALSE(std::filesystem::exists(demo.board + "/c")) << "no board built";
  }
}

}  // namespace
}  // namespace tw
