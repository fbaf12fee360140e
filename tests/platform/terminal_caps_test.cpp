/*
 * Builds terminfo entries in memory, parses them, looks them up in a directory tree and turns the
 * result into a drawing style. Entry supplies the bytes for the first two tests, while the style
 * test fills TerminalCaps by hand and so does not depend on the parser. Between them they follow
 * the path from a terminal's name to the glyphs and colours used on it.
 */
#include "platform/terminal_caps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "test_support/temp_dir.h"

namespace tw {
namespace {

// A compiled terminfo entry as tic writes it: header, names, booleans,
// numbers (16 or 32 bits), string offsets and the string table.
std::string Entry(int colours, const std::string& smacs, const std::string& rmacs, const std::string& acsc,
                  bool wideNumbers = false, const std::string& enacs = "") {
  // Low byte first, as the format demands on every machine. A value of -1 becomes FF FF, the mark
  // for an absent capability.
  auto put16 = [](std::string& out, int v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
  };
  std::string names = "test|a test terminal";
  names += '\0';
  // The counts only have to reach the highest index used: 13 for the numbers and 155 for the
  // strings.
  const int bools = 3, numbers = 15, strings = 156;
  std::string table;
  std::vector<int> offsets(strings, -1);
  auto add = [&](int index, const std::string& text) {
    if (text.empty()) return;
    // The offset is taken before the text is appended, so it points at the first character. An
    // empty text keeps -1 and counts as absent, not as an empty string.
    offsets[static_cast<size_t>(index)] = static_cast<int>(table.size());
    table += text;
    table += '\0';
  };
  add(25, smacs);
  add(38, rmacs);
  add(146, acsc);
  add(155, enacs);
  std::string out;
  // The magic number tells the reader how wide the numbers are: octal 0432 for 16 bits, 01036 for
  // 32.
  put16(out, wideNumbers ? 01036 : 0432);
  put16(out, static_cast<int>(names.size()));
  put16(out, bools);
  put16(out, numbers);
  put16(out, strings);
  put16(out, static_cast<int>(table.size()));
  out += names;
  out += std::string(bools, '\0');
  // The numbers must start at an even offset. With these names the size is 12 + 21 + 3 = 36, so no
  // byte is added, but a name of another length could need one.
  if (out.size() % 2) out += '\0';
  for (int i = 0; i < numbers; ++i) {
    int v = i == 13 ? colours : -1;
    put16(out, v);
    // The upper half repeats the sign: -1 becomes FF FF FF FF, while 256 gets a zero half.
    if (wideNumbers) put16(out, v < 0 ? 0xFFFF : 0);
  }
  for (int o : offsets) put16(out, o);
  return out + table;
}

TEST(TerminalCaps, ParsesColoursAndTheLineDrawingSet) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "32-bit numbers" : "16-bit numbers");
    std::optional<TerminalCaps> caps = ParseTerminfo(Entry(256, "\x0e", "\x0f", "qqxx", wide, "\x1b(B\x1b)0"));
    ASSERT_TRUE(caps);
    EXPECT_TRUE(caps->known);
    EXPECT_EQ(caps->colours, 256);
    EXPECT_EQ(caps->lineDrawingOn, "\x0e");
    EXPECT_EQ(caps->lineDrawingOff, "\x0f");
    EXPECT_EQ(caps->lineDrawingPairs, "qqxx");
    EXPECT_EQ(caps->lineDrawingEnable, "\x1b(B\x1b)0");
  }
  std::optional<TerminalCaps> mono = ParseTerminfo(Entry(-1, "", "", ""));
  ASSERT_TRUE(mono);
  // An absent number of colours is read as none, not as -1.
  EXPECT_EQ(mono->colours, 0);
  EXPECT_EQ(ParseTerminfo("not terminfo"), std::nullopt);
  std::string cut = Entry(8, "a", "b", "c");
  // The string table is now three bytes shorter than the header says, and the whole entry is
  // refused.
  EXPECT_EQ(ParseTerminfo(cut.substr(0, cut.size() - 3)), std::nullopt);
}

TEST(TerminalCaps, LooksUpTheEntryByLetterOrHexAndGuessesWithoutOne) {
  TempDir tmp;
  tmp.WriteFile("x/xcolour", Entry(16, "", "", ""));
  // 6d is the hex code of 'm', the other way to name the directory of an entry.
  tmp.WriteFile("6d/mono", Entry(-1, "", "", ""));
  // The first directory does not exist; the search has to go on to the second.
  std::vector<std::string> dirs = {tmp.Path("none"), tmp.root()};
  EXPECT_EQ(LookUpTerminalCaps("xcolour", dirs).colours, 16);
  TerminalCaps mono = LookUpTerminalCaps("mono", dirs);
  EXPECT_TRUE(mono.known);
  EXPECT_EQ(mono.colours, 0);
  EXPECT_FALSE(LookUpTerminalCaps("unheard-of", dirs).known);
  // An unknown name is taken for a terminal with 8 colours, but "dumb" and an empty name get none.
  EXPECT_EQ(LookUpTerminalCaps("unheard-of", dirs).colours, 8);
  EXPECT_EQ(LookUpTerminalCaps("dumb", dirs).colours, 0);
  EXPECT_EQ(LookUpTerminalCaps("", dirs).colours, 0);
  // A name with slashes in it gets no entry.
  EXPECT_FALSE(LookUpTerminalCaps("../x/xcolour", dirs).known);
}

TEST(TerminalCaps, ChoosesTheStyle) {
  using Glyphs = TerminalStyle::Glyphs;
  using Colours = TerminalStyle::Colours;
  // Pairs of a line-set letter and the character to send for it, here the same one. The eleven
  // cover corners, tees, the cross and both straight lines; "qqxx" has only the straight lines,
  // too few for boxes.
  const std::string allLines = "jjkkllmmnnqqttuuvvwwxx";
  struct Case {
    const char* name;
    int colours;
    std::string smacs, acsc;
    bool utf8;
    Glyphs glyphs;
    Colours colourStyle;
  } cases[] = {
      {"256 colours, UTF-8", 256, "\x1b(0", allLines, true, Glyphs::kUtf8, Colours::kBrightCodes},
      {"8 colours: bold for bright", 8, "\x1b(0", allLines, true, Glyphs::kUtf8, Colours::kBoldBright},
      {"no colours", 0, "\x1b(0", allLines, true, Glyphs::kUtf8, Colours::kNone},
      {"no UTF-8: the line set", 8, "\x1b(0", allLines, false, Glyphs::kLineDrawing, Colours::kBoldBright},
      {"no UTF-8, no line set", 8, "", "", false, Glyphs::kAscii, Colours::kBoldBright},
      {"no UTF-8, a set without corners", 8, "\x1b(0", "qqxx", false, Glyphs::kAscii, Colours::kBoldBright},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalCaps caps;
    caps.known = true;
    caps.colours = c.colours;
    caps.lineDrawingOn = c.smacs;
    caps.lineDrawingOff = c.smacs.empty() ? "" : "\x1b(B";
    caps.lineDrawingPairs = c.acsc;
    TerminalStyle style = ChooseTerminalStyle(caps, c.utf8);
    EXPECT_EQ(style.glyphs, c.glyphs);
    EXPECT_EQ(style.colours, c.colourStyle);
  }
  // A terminal that selects the set with SO shows letters unless G1 is designated first.
  TerminalCaps vt;
  vt.known = true;
  vt.lineDrawingOn = "\x0e";
  vt.lineDrawingOff = "\x0f";
  vt.lineDrawingPairs = allLines;
  vt.lineDrawingEnable = "\x1b(B\x1b)0";
  EXPECT_EQ(ChooseTerminalStyle(vt, false).onTake, "\x1b(B\x1b)0");
  // With UTF-8 the line set is not used, so there is nothing to designate.
  EXPECT_EQ(ChooseTerminalStyle(vt, true).onTake, "");
}

}  // namespace
}  // namespace tw
