/*
 * Checks how text files reach the caller: choosing the graphics variant, paging, lines with a
 * special first character, nested files and the end-of-file mark. DisplayFile sends its result to
 * the fake line, while CopyDisplayFile writes a converted copy to another file. Both read from the
 * fixture's temporary directory, where c/ stands for drive C.
 */
#include "door/display_file.h"

#include <gtest/gtest.h>

#include "test_support/door_fixture.h"

namespace tw {
namespace {

std::string NumberedLines(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\n";
  return s;
}

// The search moves on by one character after a match, so overlapping matches would count too: aa
// occurs twice in aaa.
int Count(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

// The variant is the same name with a G added. It needs both graphics mode and the file's
// presence; otherwise the plain file is shown.
TEST(DisplayFile, GraphicsVariantIsPreferredInGraphicsMode) {
  struct Case {
    bool ansi, variantPresent;
    const char* shown;
  } cases[] = {{true, true, "graphics menu"}, {true, false, "plain menu"}, {false, true, "plain menu"}};
  for (const auto& c : cases) {
    DoorFixture f;
    FakeCallerLine& line = f.UseRemoteLine();
    f.tmp.WriteFile("c/PCB/MENU", "plain menu\n");
    if (c.variantPresent) f.tmp.WriteFile("c/PCB/MENUG", "graphics menu\n");
    f.call.state.ansi = c.ansi;
    EXPECT_TRUE(DisplayFile(f.call, "C:\\PCB\\MENU", Paging::kNonstop));
    EXPECT_NE(line.output().find(c.shown), std::string::npos) << c.shown;
  }
}

TEST(DisplayFile, MissingFileShowsNothing) {
  DoorFixture f;
  EXPECT_FALSE(DisplayFile(f.call, "C:\\PCB\\NONE", Paging::kNonstop));
}

TEST(DisplayFile, PagesByThePageLength) {
  struct Case {
    const char* answers;
    int pageLength;
    int prompts;
    bool lastLineShown;
  } cases[] = {
      {"YY", 23, 2, true},  // after lines 23 and 46
      {"C", 23, 1, true},   // continuous after the first prompt
      {"N", 23, 1, false},  // stops at once
      {"", 0, 0, true},     // no paging at all
  };
  for (const auto& c : cases) {
    DoorFixture f;
    FakeCallerLine& line = f.UseRemoteLine();
    f.tmp.WriteFile("c/PCB/LONG", NumberedLines(50));
    f.call.user.user.SetPageLength(static_cast<uint8_t>(c.pageLength));
    line.QueueInput(c.answers);
    DisplayFile(f.call, "C:\\PCB\\LONG", Paging::kMorePrompts);
    std::string out = line.output();
    EXPECT_EQ(Count(out, "MORE - (Y)es, (N)o, (C)ontinous? "), c.prompts) << c.answers;
    EXPECT_EQ(out.find("line 50\r\n") != std::string::npos, c.lastLineShown) << c.answers;
    if (c.prompts > 0) {
      // Both searches find the first occurrence, so this places the first prompt behind a full
      // page.
      EXPECT_LT(out.find("line 23\r\n"), out.find("(59 min left), MORE"));
    }
  }
}

// A leading semicolon is shown as a blank with the rest of the line kept. A leading percent sign
// names a file whose text appears at that point, after which the outer file goes on.
TEST(DisplayFile, SemicolonLinesAndIncludes) {
  DoorFixture f;
  FakeCallerLine& line = f.UseRemoteLine();
  f.tmp.WriteFile("c/PCB/OUTER", ";hidden mark\n%C:\\PCB\\INNER\nafter\n");
  f.tmp.WriteFile("c/PCB/INNER", "inner text\n");
  DisplayFile(f.call, "C:\\PCB\\OUTER", Paging::kNonstop);
  std::string out = line.output();
  EXPECT_NE(out.find(" hidden mark\r\ninner text\r\n"), std::string::npos);
  EXPECT_NE(out.find("after"), std::string::npos);
}

TEST(DisplayFile, SelfIncludeStopsAtTheNestingLimit) {
  DoorFixture f;
  FakeCallerLine& line = f.UseRemoteLine();
  f.tmp.WriteFile("c/PCB/LOOP", "again\n%C:\\PCB\\LOOP\n");
  EXPECT_TRUE(DisplayFile(f.call, "C:\\PCB\\LOOP", Paging::kNonstop));
  // The outermost showing is not itself an include, so the text appears once more than the nesting
  // limit.
  EXPECT_EQ(Count(line.output(), "again"), kMaxDisplayNesting + 1);
}

TEST(DisplayFile, CtrlZEndsTheFile) {
  DoorFixture f;
  FakeCallerLine& line = f.UseRemoteLine();
  // The escape ends before the h, which is not a hex digit, so the string holds a single Ctrl-Z
  // byte there.
  f.tmp.WriteFile("c/PCB/Z", std::string("shown\n\x1Ahidden\n"));
  DisplayFile(f.call, "C:\\PCB\\Z", Paging::kNonstop);
  EXPECT_EQ(line.output().find("hidden"), std::string::npos);
}

// Removing codes concerns colours only: @X0F disappears, but @CLS@ still becomes the clear-screen
// sequence in both forms.
TEST(CopyDisplayFile, TranslatesOrDropsColourCodes) {
  struct Case {
    CopiedCodes codes;
    const char* expected;
  } cases[] = {{CopiedCodes::kAnsi, "\x1b[0;40;1;37mHi\x1b[2J\r\n"}, {CopiedCodes::kRemoved, "Hi\x1b[2J\r\n"}};
  for (const auto& c : cases) {
    DoorFixture f;
    f.call.state.ansi = true;
    f.tmp.WriteFile("c/PCB/WELCOME", "@X0FHi@CLS@\n");
    CopyDisplayFile(f.call, c.codes, "C:\\OUT.TXT", "C:\\PCB\\WELCOME");
    EXPECT_EQ(f.tmp.ReadFile("c/OUT.TXT"), c.expected);
  }
}

}  // namespace
}  // namespace tw
