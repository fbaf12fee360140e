#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace tw {
namespace {

TEST(Utf8, DecodesWellFormedSequences) {
  struct Case {
    std::string text;
    char32_t codePoint;
    std::size_t length;
  } cases[] = {
      {"A", U'A', 1},
      {std::string(1, '\0'), 0, 1},
      {"\x7F", 0x7F, 1},
      {"\u00E9", 0xE9, 2},         // é
      {"\u0080", 0x80, 2},         // smallest two-byte value
      {"\u07FF", 0x7FF, 2},        // largest
      {"\u0800", 0x800, 3},        // smallest three-byte value
      {"\u2502", 0x2502, 3},       // box line
      {"\u3042", 0x3042, 3},       // hiragana, led by 0xE3
      {"\u6F22", 0x6F22, 3},       // kanji
      {"\uD7FF", 0xD7FF, 3},       // just below the surrogates
      {"\uE000", 0xE000, 3},       // just above them
      {"\uFFFD", 0xFFFD, 3},
      {"\U00010000", 0x10000, 4},  // smallest four-byte value
      {"\U0001F600", 0x1F600, 4},
      {"\U0010FFFF", 0x10FFFF, 4},
      // A CP437 line end followed by two accented letters or box glyphs
      // happens to be well-formed too.
      {"\xE3\x82\x8A", 0x308A, 3},
      {"\xE3\xB3\xB4", 0x3CF4, 3},
  };
  for (const Case& c : cases) {
    Utf8Char got = DecodeUtf8At(c.text + "x", 0);  // a byte after it is not taken
    EXPECT_EQ(got.codePoint, c.codePoint) << c.text;
    EXPECT_EQ(got.length, c.length) << c.text;
  }
}

TEST(Utf8, RefusesWhatIsNotASequence) {
  const std::string cases[] = {
      "\x80",              // a continuation byte
      "\xBF",
      "\xC0\x80",          // overlong NUL
      "\xC1\xBF",          // overlong 0x7F
      "\xE0\x80\x80",      // overlong three-byte
      "\xE0\x9F\xBF",      // overlong U+07FF
      "\xF0\x8F\xBF\xBF",  // overlong U+FFFF
      "\xED\xA0\x80",      // surrogate U+D800
      "\xED\xBF\xBF",      // surrogate U+DFFF
      "\xF4\x90\x80\x80",  // U+110000
      "\xF5\x80\x80\x80",  // lead past U+10FFFF
      "\xFF",
      "\xC3",              // cut off by the end of the text
      "\xE3\x81",
      "\xF0\x9F\x98",
      "\xC3\x41",          // lead followed by a non-continuation
      "\xE3\x81\xE3",
  };
  for (const std::string& c : cases) EXPECT_EQ(DecodeUtf8At(c, 0).length, 0u) << testing::PrintToString(c);
}

TEST(Utf8, DecodesAtAnyPosition) {
  const std::string text = "a\u00E9\u3042";
  EXPECT_EQ(DecodeUtf8At(text, 1).codePoint, 0xE9u);
  EXPECT_EQ(DecodeUtf8At(text, 2).length, 0u);  // inside the é
  EXPECT_EQ(DecodeUtf8At(text, 3).codePoint, 0x3042u);
  EXPECT_EQ(DecodeUtf8At(text, text.size()).length, 0u);
  EXPECT_EQ(DecodeUtf8At(text, text.size() + 5).length, 0u);
}

TEST(Utf8, LengthAnnouncedByTheLead) {
  struct Case {
    int from, to;
    std::size_t length;
  } cases[] = {
      {0x00, 0x7F, 1}, {0x80, 0xC1, 0}, {0xC2, 0xDF, 2}, {0xE0, 0xEF, 3}, {0xF0, 0xF4, 4}, {0xF5, 0xFF, 0},
  };
  for (const Case& c : cases) {
    for (int b = c.from; b <= c.to; ++b) EXPECT_EQ(Utf8SequenceLength(static_cast<uint8_t>(b)), c.length) << b;
  }
}

}  // namespace
}  // namespace tw
