#include "door/call/line_charset.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "door/call/call_monitor.h"
#include "door/call/line_input.h"
#include "door/call/output.h"
#include "test_support/door_fixture.h"

namespace tw {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kProbe[] = "\r\n\xC3\xA9\x1b[6n";
constexpr char kErase[] = "\r\x1b[K";

struct CharsetCall {
  explicit CharsetCall(const std::string& env, CallerCharset cfg = CallerCharset::kCp437, bool ansi = true) {
    line = &f.UseRemoteLine();
    f.WriteUserFile();
    f.call.services.charsetSetting = env;
    f.call.identity.charset = cfg;
    f.call.drop.SetByte(drop_field::kAnsi, ansi ? 1 : 0);
  }
  // The keys GetKey gives until none is waiting.
  std::string Keys() {
    std::string keys;
    for (int i = 0; i < 100; ++i) {
      int k = PollKey(f.call);
      if (k != 0) keys.push_back(static_cast<char>(k));
    }
    return keys;
  }
  DoorFixture f;
  FakeCallerLine* line = nullptr;
};

TEST(LineCharset, TheSettingAndTheTerminalsAnswerChooseIt) {
  struct Case {
    const char* what;
    const char* env;
    CallerCharset cfg;
    bool ansi;
    const char* answer;  // typed by the terminal when asked; nullptr: never asked
    bool utf8;
  } cases[] = {
      {"default", "", CallerCharset::kCp437, true, nullptr, false},
      {"the file", "", CallerCharset::kUtf8, true, nullptr, true},
      {"the environment", "utf8", CallerCharset::kCp437, false, nullptr, true},
      {"the environment wins", "cp437", CallerCharset::kAuto, true, nullptr, false},
      {"an unknown value: the file", "latin1", CallerCharset::kUtf8, true, nullptr, true},
      {"auto on a plain terminal", "auto", CallerCharset::kCp437, false, nullptr, false},
      {"one column moved", "auto", CallerCharset::kCp437, true, "\x1b[25;2R", true},
      {"two columns moved", "", CallerCharset::kAuto, true, "\x1b[25;3R", false},
      {"the cursor did not move", "auto", CallerCharset::kCp437, true, "\x1b[1;1R", false},
      {"no answer", "auto", CallerCharset::kCp437, true, "", false},
  };
  for (const Case& c : cases) {
    CharsetCall t(c.env, c.cfg, c.ansi);
    if (c.answer) t.line->QueueInput(c.answer);
    const uint32_t before = t.f.clock.Ticks();
    ChooseLineCharset(t.f.call);
    EXPECT_EQ(t.f.call.charset.utf8, c.utf8) << c.what;
    const std::string out = t.line->TakeOutput();
    EXPECT_EQ(out, c.answer ? std::string(kProbe) + kErase : "") << c.what;
    // A terminal that never answers holds the call no longer than the probe's wait.
    EXPECT_LE(TicksToMs(t.f.clock.Ticks() - before), kCharsetProbeMs + 100) << c.what;
    EXPECT_EQ(t.Keys(), "") << c.what;
    EXPECT_EQ(t.f.CallerLog().find("TARNWICK_CHARSET") != std::string::npos, std::string(c.env) == "latin1")
        << c.what;
  }
}

TEST(LineCharset, KeysTypedDuringTheProbeComeInOrderInTheChosenSet) {
  struct Case {
    const char* typed;
    const char* keys;
  } cases[] = {
      {"ab\xC3\xA9\x1b[3;2Rc", "ab\x82" "c"},  // UTF-8: the é typed before the answer is read as UTF-8
      {"ab\x82\x1b[3;3Rc", "ab\x82" "c"},      // code page 437: bytes as they came
  };
  for (const Case& c : cases) {
    CharsetCall t("auto");
    t.line->QueueInput(c.typed);
    ChooseLineCharset(t.f.call);
    EXPECT_EQ(t.Keys(), c.keys) << c.typed;
  }
}

TEST(LineCharset, ALateAnswerLeavesNoStrayKeys) {
  CharsetCall t("auto");
  // Long after the probe gave up, the answer comes just before the caller types.
  t.line->QueueInput("\x1b[25;", 400);
  t.line->QueueInput("2Rhi\r");
  ChooseLineCharset(t.f.call);
  EXPECT_FALSE(t.f.call.charset.utf8);
  EXPECT_EQ(ReadLine(t.f.call, 10), "hi");
}

TEST(LineCharset, TypedCharactersReachTheEditorAsCodePage437OrQuestionMarks) {
  struct Case {
    const char* what;
    const char* typed;
    const char* field;
  } cases[] = {
      {"e acute", "caf\xC3\xA9\r", "caf\x82"},
      {"left arrow, note, lone lead", "\xE2\x86\x90\xE2\x99\xAA\xC3!\r", "??" "?!"},
      {"no Esc or Enter from a symbol", "a\xE2\x86\x90" "b\xE2\x99\xAA" "c\r", "a?b?c"},
  };
  for (const Case& c : cases) {
    CharsetCall t("utf8");
    ChooseLineCharset(t.f.call);
    t.line->QueueInput(c.typed);
    EXPECT_EQ(ReadLine(t.f.call, 20), c.field) << c.what;
  }
  // A lead byte that nothing follows for a while is a '?' without another key to push it out.
  CharsetCall t("utf8");
  ChooseLineCharset(t.f.call);
  t.line->QueueInput("x\xC3");
  t.line->QueueInput("\r", 60);
  EXPECT_EQ(ReadLine(t.f.call, 20), "x?");
  EXPECT_THAT(t.line->output(), HasSubstr("x?"));
}

TEST(LineCharset, ACodePage437CallerTypesAsBefore) {
  CharsetCall t("");
  ChooseLineCharset(t.f.call);
  EXPECT_EQ(t.f.call.charset.keys, nullptr);
  t.line->QueueInput("caf\x82\x1b[5;2R\r");
  EXPECT_EQ(ReadLine(t.f.call, 20), "caf[5;2R");  // high bytes ignored, no report filter
}

TEST(LineCharset, OutputIsConvertedWithoutLosingABytePastAFullQueue) {
  CharsetCall t("utf8");
  ChooseLineCharset(t.f.call);
  t.f.call.state.ansi = true;
  PrintText(t.f.call, "@X1E\xDA\xC4\xBF Stra\xE1" "e\n\a");
  EXPECT_EQ(t.line->TakeOutput(), "\x1b[0;44;1;33m\u250C\u2500\u2510 Stra\u00DF" "e\r\n\a");
  // The local screen keeps the code page 437 bytes.
  EXPECT_EQ(t.f.console.screen().At(0, 0).ch, 0xDA);

  // A queue with 10 bytes free at a time: three-byte characters are split
  // across writes and every byte still arrives.
  t.line->HoldTxFree(10);
  std::string text(700, '\xC4');
  PrintText(t.f.call, text);
  std::string want;
  for (int i = 0; i < 700; ++i) want += "\u2500";
  EXPECT_EQ(t.line->TakeOutput(), want);
}

TEST(LineCharset, ALocalCallHasNoLineCharset) {
  DoorFixture f;
  f.call.services.charsetSetting = "utf8";
  ChooseLineCharset(f.call);
  EXPECT_FALSE(f.call.charset.utf8);
  PrintText(f.call, "\xC4");
  EXPECT_EQ(f.console.screen().At(0, 0).ch, 0xC4);
}

}  // namespace
}  // namespace tw
