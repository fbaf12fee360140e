/*
 * Drives DisplayFile and CopyDisplayFile over small files written below the fixture's c/
 * directory, which the code under test sees as drive C:. What is shown is read back from the fake
 * caller line, what is copied from c/OUT.TXT. Both paths follow lines starting with % into other
 * files, so the include and file type tests run the same tree through both and expect the same
 * text. Paging, the graphics variant and Ctrl-Z are checked on the shown side, colour codes on the
 * copied side.
 */
#include "door/call/display_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "test_support/door_fixture.h"
#include "test_support/file_size_limit.h"

namespace tw {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string NumberedLines(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\n";
  return s;
}

// Searches again one byte after the last hit, so overlapping matches would count too; the prompt
// it is used for cannot overlap itself.
int Count(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

TEST(DisplayFile, GraphicsVariantIsPreferredInGraphicsMode) {
  struct Case {
    bool ansi, variantPresent;
    const char* shown;
  } cases[] = {{true, true, "graphics menu"}, {true, false, "plain menu"}, {false, true, "plain menu"}};
  for (const auto& c : cases) {
    // A fresh fixture per case: MENUG left over from the first case would otherwise still be there
    // in the second, which needs it missing.
    DoorFixture f;
    FakeCallerLine& line = f.UseRemoteLine();
    f.tmp.WriteFile("c/PCB/MENU", "plain menu\n");
    if (c.variantPresent) f.tmp.WriteFile("c/PCB/MENUG", "graphics menu\n");
    f.call.state.ansi = c.ansi;
    EXPECT_TRUE(DisplayFile(f.call, "C:\\PCB\\MENU", Paging::kNonstop));
    EXPECT_THAT(line.output(), HasSubstr(c.shown)) << c.shown;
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
    // Without a prompt the second find gives npos, and the comparison would hold without proving
    // anything. With one, it shows that the whole page comes before the question.
    if (c.prompts > 0) {
      EXPECT_LT(out.find("line 23\r\n"), out.find("(59 min left), MORE"));
    }
  }
}

TEST(DisplayFile, SemicolonLinesAndIncludes) {
  DoorFixture f;
  FakeCallerLine& line = f.UseRemoteLine();
  // The line with the semicolon comes out with a blank before its text, and the % line is replaced
  // by the text of INNER, after which OUTER goes on.
  f.tmp.WriteFile("c/PCB/OUTER", ";hidden mark\n%C:\\PCB\\INNER\nafter\n");
  f.tmp.WriteFile("c/PCB/INNER", "inner text\n");
  DisplayFile(f.call, "C:\\PCB\\OUTER", Paging::kNonstop);
  std::string out = line.output();
  EXPECT_THAT(out, HasSubstr(" hidden mark\r\ninner text\r\n"));
  EXPECT_THAT(out, HasSubstr("after"));
}

// Include trees, shown and copied: each file on the chain is shown once
// inside itself, a file included twice side by side twice, and a wide tree
// of distinct files only up to the budget.
TEST(DisplayFile, IncludesEndWhateverTheTree) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // under c/PCB
    bool ansi;
    std::string expected;  // the lines shown, in order
  };
  // Entry 0 is TOP and collects one include line per pass, while F0 to F99 are added behind it.
  // Only the first kMaxDisplayIncludes of them are expected, so the expected text follows the
  // constant if it changes.
  std::vector<std::pair<std::string, std::string>> wide = {{"TOP", ""}};
  std::string wideExpected;
  for (int i = 0; i < 100; ++i) {
    wide[0].second += "%C:\\PCB\\F" + std::to_string(i) + "\n";
    wide.push_back({"F" + std::to_string(i), "f" + std::to_string(i) + "\n"});
    if (i < kMaxDisplayIncludes) wideExpected += "f" + std::to_string(i) + "\n";
  }
  const Case cases[] = {
      {"a news file naming itself four times",
       {{"TOP", "news\n%C:\\PCB\\TOP\n%C:\\PCB\\TOP\n%c:\\pcb\\top\n%C:\\PCB\\..\\PCB\\TOP\n"}},
       false,
       "news\n"},
      {"a cycle of two", {{"TOP", "a\n%C:\\PCB\\B\nz\n"}, {"B", "b\n%C:\\PCB\\TOP\n"}}, false, "a\nb\nz\n"},
      {"one file twice side by side", {{"TOP", "%C:\\PCB\\B\n%C:\\PCB\\B\n"}, {"B", "b\n"}}, false, "b\nb\n"},
      {"the graphics variant naming the plain name",
       {{"TOP", "plain\n"}, {"TOPG", "graphics\n%C:\\PCB\\TOP\n"}},
       true,
       "graphics\n"},
      {"a wide tree of distinct files", wide, false, wideExpected},
      // Shown, the copy's output does not exist yet; copied, it is the file
      // being written, which read into itself would grow until the disk is full.
      {"a file naming the copy's output",
       {{"TOP", "top\n%C:\\OUT.TXT\n%c:\\pcb\\..\\out.txt\nend\n"}},
       false,
       "top\nend\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The copy below writes c/OUT.TXT, so the cases must not share a fixture: the last one counts
    // on that file being absent while TOP is shown.
    DoorFixture f;
    FakeCallerLine& line = f.UseRemoteLine();
    for (const auto& [name, text] : c.files) f.tmp.WriteFile("c/PCB/" + name, text);
    f.call.state.ansi = c.ansi;
    EXPECT_TRUE(DisplayFile(f.call, "C:\\PCB\\TOP", Paging::kNonstop));
    std::string shown;
    for (char ch : line.output())
      if (ch != '\r') shown += ch;
    // What the caller saw between the colour codes.
    std::string lines;
    // Text after the last line end is dropped, as are empty lines. In a line with an escape only
    // what follows its last 'm' is kept, so "\x1b[0mgraphics" gives "graphics"; an expected text
    // with an 'm' of its own would be cut short in such a line.
    for (size_t at = 0; at < shown.size();) {
      size_t end = shown.find('\n', at);
      if (end == std::string::npos) break;
      std::string l = shown.substr(at, end - at);
      size_t esc = l.rfind('m');
      if (l.find('\x1b') != std::string::npos && esc != std::string::npos) l = l.substr(esc + 1);
      if (!l.empty()) lines += l + "\n";
      at = end + 1;
    }
    EXPECT_EQ(lines, c.expected);

    {
      // The limit object lives only in this block, around the copy; reading the result back and
      // comparing it happen after its end.
      FileSizeLimit full(1 << 20);  // a copy without end stops here, not at the disk's end
      CopyDisplayFile(f.call, c.ansi ? CopiedCodes::kAnsi : CopiedCodes::kRemoved, "C:\\OUT.TXT", "C:\\PCB\\TOP");
    }
    std::string copied = f.tmp.ReadFile("c/OUT.TXT");
    std::string plain;
    for (char ch : copied)
      if (ch != '\r') plain += ch;
    // Stops the test before a runaway copy of up to a megabyte is printed as a mismatch. The bound
    // is roomy: even all 100 lines of the wide tree would be 390 bytes.
    ASSERT_LT(plain.size(), 4096u) << "the copy ran on";
    EXPECT_EQ(plain, c.expected);
  }
}

// A FIFO or a device named as a display file, or included by one, would
// hang the open or never end: it counts as missing.
TEST(DisplayFile, OnlyRegularFilesAreShown) {
  DoorFixture f;
  FakeCallerLine& line = f.UseRemoteLine();
  ASSERT_EQ(mkfifo(f.HostPath("PCB/FIFO").c_str(), 0600), 0);
  // The two unusable includes sit between ordinary lines, to show that they are passed over and
  // the outer file is carried on to its end.
  f.tmp.WriteFile("c/PCB/TOP", "before\n%C:\\PCB\\FIFO\n%/dev/zero\nafter\n");
  EXPECT_FALSE(DisplayFile(f.call, "C:\\PCB\\FIFO", Paging::kNonstop));
  EXPECT_FALSE(DisplayFile(f.call, "/dev/zero", Paging::kNonstop));
  EXPECT_TRUE(DisplayFile(f.call, "C:\\PCB\\TOP", Paging::kNonstop));
  EXPECT_THAT(line.output(), HasSubstr("before\r\nafter\r\n"));
  CopyDisplayFile(f.call, CopiedCodes::kRemoved, "C:\\OUT.TXT", "C:\\PCB\\FIFO");
  // Must come before the copy of TOP, which creates the same OUT.TXT: a source that counts as
  // missing leaves no output file behind, not even an empty one.
  EXPECT_FALSE(f.tmp.Exists("c/OUT.TXT"));
  CopyDisplayFile(f.call, CopiedCodes::kRemoved, "C:\\OUT.TXT", "C:\\PCB\\TOP");
  EXPECT_EQ(f.tmp.ReadFile("c/OUT.TXT"), "before\r\nafter\r\n");
}

TEST(DisplayFile, CtrlZEndsTheFile) {
  DoorFixture f;
  FakeCallerLine& line = f.UseRemoteLine();
  // The hex escape ends at the 'h' only because that is no hex digit; a word starting with a to f
  // here would be swallowed into it.
  f.tmp.WriteFile("c/PCB/Z", std::string("shown\n\x1Ahidden\n"));
  DisplayFile(f.call, "C:\\PCB\\Z", Paging::kNonstop);
  EXPECT_THAT(line.output(), Not(HasSubstr("hidden")));
}

TEST(CopyDisplayFile, TranslatesOrDropsColourCodes) {
  struct Case {
    CopiedCodes codes;
    // @X0F becomes bright white on black or vanishes, depending on the mode of copying, but @CLS@
    // becomes the clear screen sequence in both. The bare \n of the source is written as CR LF.
    const char* expected;
  } cases[] = {{CopiedCodes::kAnsi, "\x1b[0;40;1;37mHi\x1b[2J\r\n"}, {CopiedCodes::kRemoved, "Hi\x1b[2J\r\n"}};
  for (const auto& c : cases) {
    DoorFixture f;
    // Graphics mode is on in both cases, so the colour missing from the second copy is due to
    // kRemoved and not to the state of the call.
    f.call.state.ansi = true;
    f.tmp.WriteFile("c/PCB/WELCOME", "@X0FHi@CLS@\n");
    CopyDisplayFile(f.call, c.codes, "C:\\OUT.TXT", "C:\\PCB\\WELCOME");
    EXPECT_EQ(f.tmp.ReadFile("c/OUT.TXT"), c.expected);
  }
}

}  // namespace
}  // namespace tw
