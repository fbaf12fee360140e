#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace tw {
namespace {

using namespace std::string_literals;

TEST(TextTest, UpperAsciiFoldsOnlyAsciiLetters) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const char want = b >= 'a' && b <= 'z' ? static_cast<char>(b - 32) : c;
    EXPECT_EQ(UpperAscii(c), want) << "byte " << b;
  }
  // CP437 0x84 (a with diaeresis) and 0x8E (its capital) stay apart.
  EXPECT_EQ(UpperAscii("m\x84ller {x}\x82"), "M\x84LLER {X}\x82");
  EXPECT_EQ(UpperAscii("a\0b"s), "A\0B"s);
}

TEST(TextTest, EqualsIgnoreCase) {
  struct Case {
    std::string a, b;
    bool equal;
  };
  const Case cases[] = {
      {"", "", true},         {"Sysop", "SYSOP", true}, {"sysop", "SYSOP ", false},  // a blank is not padding here
      {"@", "`", false},                                // 0x40 and 0x60 differ by the case bit but are no letters
      {"[", "{", false},      {"\x84", "\x8E", false},  // CP437 a and A with diaeresis: not folded
      {"\x84", "\x84", true}, {"a\0b"s, "A\0B"s, true}, {"a\0b"s, "a"s, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualsIgnoreCase(c.a, c.b), c.equal) << '"' << c.a << "\" vs \"" << c.b << '"';
    EXPECT_EQ(EqualsIgnoreCase(c.b, c.a), c.equal) << '"' << c.b << "\" vs \"" << c.a << '"';
  }
}

TEST(TextTest, TrimTrailingBlanks) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"NAME    ", "NAME"},
      {"  NAME  ", "  NAME"},     // leading blanks are kept
      {"A B ", "A B"},            // inner blanks too
      {"NAME\t", "NAME\t"},       // only ' ' is a blank
      {"NAME \0 "s, "NAME \0"s},  // a NUL is not
      {"NAME\xFF", "NAME\xFF"},   // nor CP437's non-breaking blank
  };
  for (const Case& c : cases) EXPECT_EQ(TrimTrailingBlanks(c.in), c.out) << '"' << c.in << '"';
}

TEST(TextTest, CutAtNul) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},        {"TEXT", "TEXT"}, {"TEXT\0junk"s, "TEXT"},
      {"\0TEXT"s, ""}, {"A\0\0"s, "A"},  {"TEXT  \0"s, "TEXT  "},  // blanks before the NUL stay
  };
  for (const Case& c : cases) EXPECT_EQ(CutAtNul(c.in), c.out);
}

}  // namespace
}  // namespace tw
