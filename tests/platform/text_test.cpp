#include "platform/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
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

constexpr std::nullopt_t kNone = std::nullopt;

// The shapes of text every reader meets: blanks, a sign, digits then text,
// no digit, overflow, blanks inside.
TEST(TextTest, ReadClampedSigned) {
  struct Case {
    std::string text;
    std::optional<int> value;
    size_t end;  // where reading stopped
  } cases[] = {
      {"42", 42, 2},
      {" \t\n42", 42, 5},
      {"42 ", 42, 2},
      {"+42", 42, 3},
      {"-42", -42, 3},
      {"- 42", kNone, 0},
      {"42abc", 42, 2},
      {"abc", kNone, 0},
      {"", kNone, 0},
      {"+", kNone, 0},
      {"0x42", 0, 1},
      {"4 2", 4, 1},
      {"2147483647", INT_MAX, 10},
      {"2147483648", INT_MAX, 10},
      {"-2147483648", INT_MIN, 11},
      {"-99999999999999999999", INT_MIN, 21},
      {"99999999999999999999", INT_MAX, 20},
      {"\xFF"
       "42",
       kNone, 0},  // CP437's non-breaking blank is no blank
  };
  for (const Case& c : cases) {
    SCOPED_TRACE('"' + c.text + '"');
    size_t pos = 0;
    EXPECT_EQ(ReadClampedSigned(c.text, pos), c.value);
    EXPECT_EQ(pos, c.end);
    EXPECT_EQ(ReadClampedSigned(c.text), c.value);
  }
  size_t pos = 2;  // reading starts where it is told
  EXPECT_EQ(ReadClampedSigned("12-34", pos), -34);
  EXPECT_EQ(pos, 5u);
}

TEST(TextTest, ReadFrozenSigned) {
  struct Case {
    std::string text;
    std::optional<long> value;
  } cases[] = {
      {"42", 42},
      {"  42", 42},
      {"\t42", 42},
      {"42 ", 42},
      {"+42", 42},
      {"-42", -42},
      {"- 42", kNone},
      {"42abc", 42},
      {"abc", kNone},
      {"", kNone},
      {"4 2", 4},
      {"99999999", 99999999},
      {"999999999", 999999999},   // the digit that reaches the mark still counts
      {"9999999999", 999999999},  // the ones after it do not
      {"-99999999999999999999", -999999999},
      {"0000000000042", 42},  // zeros do not bring it to the mark
  };
  for (const Case& c : cases) EXPECT_EQ(ReadFrozenSigned(c.text, 100000000), c.value) << '"' << c.text << '"';
}

TEST(TextTest, ReadDigitsHeldAt) {
  struct Case {
    std::string text;
    std::optional<uint32_t> value;
  } cases[] = {
      {"42", 42},
      {" 42", kNone},
      {"+42", kNone},
      {"-42", kNone},
      {"42abc", 42},
      {"4 2", 4},
      {"", kNone},
      {"abc", kNone},
      {"65535", 65535},
      {"65536", 65535},
      {"99999999999999999999", 65535},
      {"007", 7},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadDigitsHeldAt(c.text, 65535), c.value) << '"' << c.text << '"';
}

TEST(TextTest, ReadPlainDigits) {
  struct Case {
    std::string text;
    std::optional<int64_t> value;
  } cases[] = {
      {"42", 42},
      {" 42", kNone},
      {"42 ", kNone},
      {"+42", kNone},
      {"-42", kNone},
      {"42abc", kNone},
      {"4 2", kNone},
      {"", kNone},
      {"abc", kNone},
      {"0000042", 42},
      {"00000042", kNone},  // eight digits: one
                            // too many, whatever
                            // they are worth
      {"9999999", 9999999},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadPlainDigits(c.text, 7), c.value) << '"' << c.text << '"';
  EXPECT_EQ(ReadPlainDigits("999999999999999999", 18), int64_t{999999999999999999});
}

}  // namespace
}  // namespace tw
