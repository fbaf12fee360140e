/*
 * Tests the conversions between code page 437 on the door's side and UTF-8 on the caller's, and
 * the parsing of the setting that chooses between them. Output goes through AppendUtf8LineBytes in
 * one call. Input goes through CallerKeyFilter byte by byte with a time: finished keys wait for
 * TakeKey, a cursor report waits apart for TakeCursorReport, and an unfinished sequence is held
 * until further bytes decide it or Expire finds its time over.
 */
#include "platform/caller_charset.h"

#include <gtest/gtest.h>

#include <string>

namespace tw {
namespace {

TEST(CallerCharset, NamesAsHostsAndSysopsWriteThem) {
  struct Case {
    const char* text;
    std::optional<CallerCharset> want;
  } cases[] = {
      {"cp437", CallerCharset::kCp437}, {"UTF8", CallerCharset::kUtf8}, {" utf-8\t", CallerCharset::kUtf8},
      {"Auto", CallerCharset::kAuto},   {"", std::nullopt},             {"latin1", std::nullopt},
      {"utf", std::nullopt},            {"437", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseCallerCharset(c.text), c.want) << c.text;
}

TEST(CallerCharset, LineBytesConvertTextButNotControlsOrSequences) {
  struct Case {
    std::string cp437;
    std::string wire;
  } cases[] = {
      {"Stra\xE1" "e", "Stra\u00DF" "e"},                   // the version's sharp s
      {"\xDA\xC4\xBF", "\u250C\u2500\u2510"},               // a box's top line
      {"\x1b[0;44;1;33m@\r\n", "\x1b[0;44;1;33m@\r\n"},     // colour codes and line ends pass
      {"\x07\x08 \x08\x7F\x01\x1b", "\x07\x08 \x08\x7F\x01\x1b"},  // controls stay controls
      {"\xFF\x80", "\u00A0\u00C7"},
  };
  for (const Case& c : cases) {
    // A first letter that must survive shows that the text is appended and does not replace what
    // is there.
    std::string out = "x";
    AppendUtf8LineBytes(out, c.cp437);
    EXPECT_EQ(out, "x" + c.wire);
  }
}

// Feeds the bytes one by one at time 0, lets held bytes out when asked, and
// returns the keys.
std::string Keys(CallerKeyFilter& f, const std::string& bytes, bool expire = false) {
  // All bytes arrive at time 0, so Expire at kHoldMs comes at the first moment that lets held ones
  // go.
  for (char c : bytes) f.Feed(static_cast<uint8_t>(c), 0);
  if (expire) f.Expire(CallerKeyFilter::kHoldMs);
  std::string keys;
  while (f.HasKey()) keys.push_back(static_cast<char>(f.TakeKey()));
  return keys;
}

TEST(CallerKeyFilter, TypedUtf8BecomesCodePage437OrAQuestionMark) {
  // Code page 437 has glyphs for the left arrow, the note and the smiley, but at 1B, 0D and 01,
  // which as keys are Esc, Enter and Ctrl-A; hence the question mark. A sequence cut short gives
  // one question mark, and the byte that cut it off is read afresh: E2 86 C3 A9 becomes a question
  // mark and 82.
  struct Case {
    const char* what;
    std::string typed;
    std::string keys;
    bool expire;
  } cases[] = {
      {"e acute", "caf\xC3\xA9\r", "caf\x82\r", false},
      {"sharp s and box line", "\xC3\x9F\xE2\x94\x80", "\xE1\xC4", false},
      {"no-break space", "\xC2\xA0", "\xFF", false},
      {"left arrow is not Esc", "\xE2\x86\x90", "?", false},
      {"note is not Enter", "\xE2\x99\xAA", "?", false},
      {"smiley is not Ctrl-A", "\xE2\x98\xBA", "?", false},
      {"euro has no byte", "\xE2\x82\xAC", "?", false},
      {"four bytes", "\xF0\x9F\x98\x80x", "?x", false},
      {"lone lead, then a key", "\xC3x", "?x", false},
      {"lone lead, nothing after", "\xC3", "?", true},
      {"cut off by another lead", "\xE2\x86\xC3\xA9", "?\x82", false},
      {"stray continuation", "\xA9" "a", "?a", false},
      {"overlong", "\xC0\xAF", "??", false},
      {"surrogate", "\xED\xA0\x80", "?", false},
      {"invalid lead", "\xFF\xFE", "??", false},
      {"cut off by Enter", "\xE2\r", "?\r", false},
  };
  for (const Case& c : cases) {
    CallerKeyFilter f(true);
    EXPECT_EQ(Keys(f, c.typed, c.expire), c.keys) << c.what;
    EXPECT_FALSE(f.Holding()) << c.what;
  }
}

TEST(CallerKeyFilter, AnUnfinishedSequenceIsHeldOnlyForAWhile) {
  CallerKeyFilter f(true);
  // One millisecond short of the hold time nothing comes out; at the full time the lead byte is
  // given up as a question mark.
  f.Feed(0xC3, 1000);
  f.Expire(1000 + CallerKeyFilter::kHoldMs - 1);
  EXPECT_FALSE(f.HasKey());
  f.Expire(1000 + CallerKeyFilter::kHoldMs);
  EXPECT_EQ(f.TakeKey(), '?');
  f.Feed(0x1B, 2000);
  f.Expire(2000 + CallerKeyFilter::kHoldMs - 1);
  EXPECT_FALSE(f.HasKey());
  f.Expire(2000 + CallerKeyFilter::kHoldMs);
  EXPECT_EQ(f.TakeKey(), 0x1B);  // a lone Esc is a key
  EXPECT_FALSE(f.Holding());
}

TEST(CallerKeyFilter, CursorReportsAreDroppedAndEverythingElseKeptInOrder) {
  // Bytes that start like a report but turn out otherwise must come out complete and unchanged,
  // since they may be keys.
  struct Case {
    const char* what;
    std::string typed;
    std::string keys;
    int column;  // of the report seen, 0 for none
    bool expire;
  } cases[] = {
      {"a report alone", "\x1b[24;2R", "", 2, false},
      {"between keys", "a\x1b[5;3Rb", "ab", 3, false},
      {"after an Esc", "\x1b\x1b[1;1R", "\x1b", 1, true},
      {"an arrow key", "\x1b[A", "\x1b[A", 0, false},
      {"a report that stops short", "\x1b[12;", "\x1b[12;", 0, true},
      {"too many digits", "\x1b[12345;1R", "\x1b[12345;1R", 0, false},
      {"no row", "\x1b[;5R", "\x1b[;5R", 0, false},
      {"a key after the row", "\x1b[5x", "\x1b[5x", 0, false},
  };
  for (bool utf8 : {false, true}) {
    for (const Case& c : cases) {
      CallerKeyFilter f(utf8);
      EXPECT_EQ(Keys(f, c.typed, c.expire), c.keys) << c.what;
      // Taking the report empties it, so the second call below finds none. Columns count from 1,
      // which leaves 0 free for no report.
      std::optional<CursorReport> r = f.TakeCursorReport();
      EXPECT_EQ(r ? r->column : 0, c.column) << c.what;
      EXPECT_FALSE(f.TakeCursorReport()) << c.what;
    }
  }
}

TEST(CallerKeyFilter, WithoutUtf8HighBytesPassAsTheyCome) {
  CallerKeyFilter f(false);
  EXPECT_EQ(Keys(f, "caf\x82\xC3\xA9"), "caf\x82\xC3\xA9");
}

TEST(CallerKeyFilter, AReportSplitAcrossReadsIsStillOne) {
  CallerKeyFilter f(true);
  EXPECT_EQ(Keys(f, "x\x1b[1"), "x");
  EXPECT_TRUE(f.Holding());
  // The pieces join to row 10, column 40: the 1 is still held when the 0 arrives. The y behind the
  // final R is a key again.
  EXPECT_EQ(Keys(f, "0;4"), "");
  EXPECT_EQ(Keys(f, "0Ry"), "y");
  std::optional<CursorReport> r = f.TakeCursorReport();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->row, 10);
  EXPECT_EQ(r->column, 40);
  f.Feed('z', 0);
  f.Feed(0x1B, 0);
  // Drops both the finished key z and the Esc still held.
  f.Clear();
  EXPECT_FALSE(f.HasKey());
  EXPECT_FALSE(f.Holding());
}

}  // namespace
}  // namespace tw
