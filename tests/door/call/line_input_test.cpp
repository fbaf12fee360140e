#include "door/call/line_input.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tw {
namespace {

// An answer counts when it starts with a digit; the digits are read up to the
// first other character and held at the ceiling.
TEST(LeadingNumber, DigitsAtTheStartUpToTheCeiling) {
  struct Case {
    const char* answer;
    std::optional<uint32_t> read;
  } cases[] = {
      {"42", 42},
      {" 42", std::nullopt},  // a blank first is no number
      {"42 ", 42},
      {"+42", std::nullopt},
      {"-42", std::nullopt},
      {"42abc", 42},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"1000", 1000},
      {"1001", 1000},
      {"99999999999", 1000},
      {"99999999999999999999999", 1000},  // no wrap however long
      {"4 2", 4},
      {"007", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.answer + "\"");
    EXPECT_EQ(LeadingNumber(c.answer, 1000), c.read);
  }
}

}  // namespace
}  // namespace tw
