#include "shared/text_numbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tw {
namespace {

TEST(ReadSeparatedNumbers, ReadsLikeScanfWithDefinedOverflow) {
  struct Case {
    const char* text;
    char separator;
    int wanted;
    std::vector<int> read;
  } cases[] = {
      {"10-20", '-', 2, {10, 20}},
      {"15", '-', 2, {15}},
      {"X", '-', 2, {}},
      {"", '-', 2, {}},
      {"01-15-91  SOME.ZIP", '-', 3, {1, 15, 91}},
      {" 1- 5-91", '-', 3, {1, 5, 91}},  // blanks before a number are skipped
      {"10 -20", '-', 2, {10}},          // but not before the separator
      {"-5--7", '-', 2, {-5, -7}},
      {"+5-x", '-', 2, {5}},
      {"99999999999999999999-3", '-', 2, {INT_MAX, 3}},
      {"-99999999999999999999", '-', 1, {INT_MIN}},
      {"1-2-3-4", '-', 3, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    // Cutting to the returned count checks it along with the values; a count that covered an
    // unwritten element would show its -999.
    std::vector<int> out(static_cast<size_t>(c.wanted), -999);
    int n = ReadSeparatedNumbers(c.text, c.separator, out);
    out.resize(static_cast<size_t>(n));
    EXPECT_EQ(out, c.read) << c.text;
  }
}

// One number alone, for the shapes of text every reader of numbers meets.
TEST(ReadSeparatedNumbers, OneNumberFromEveryShapeOfText) {
  struct Case {
    const char* text;
    std::optional<int> read;
  } cases[] = {
      {"42", 42},
      {" 42", 42},
      {"\t\n42", 42},  // any blank before it
      {"42 ", 42},
      {"+42", 42},
      {"-42", -42},
      {"- 42", std::nullopt},  // no blank between the sign and the digits
      {"42abc", 42},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"99999999999", INT_MAX},
      {"-99999999999", INT_MIN},
      {"4 2", 4},
      {"0x1F", 0},  // decimal only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    int value = -999;
    const int n = ReadSeparatedNumbers(c.text, '-', std::span<int>(&value, 1));
    EXPECT_EQ(n == 1 ? std::optional<int>(value) : std::nullopt, c.read);
  }
}

}  // namespace
}  // namespace tw
