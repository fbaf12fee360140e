#include "door/reply/reply_header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <string>

namespace tw {
namespace {

// A header field is read as one number within its own bytes: the byte after
// the field is never part of it.
TEST(ScanNumberField, OneNumberWithinTheFieldsBytes) {
  struct Case {
    const char* field;  // the 6 bytes at offset 10, blank-padded; a 7 follows
    std::optional<int> read;
  } cases[] = {
      {"42", 42},         {"    42", 42},        {"42    ", 42},     {"+42", 42}, {"-42", -42}, {"- 42", std::nullopt},
      {"42abc", 42},      {"abc", std::nullopt}, {"", std::nullopt},  // all blanks
      {"999999", 999999},                                             // the 7 after the field is not read
      {"4 2", 4},         {"\t42", 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.field + "\"");
    QwkBlock block;
    block.fill(' ');
    const std::string field(c.field);
    std::copy(field.begin(), field.end(), block.begin() + 10);
    block[16] = '7';
    EXPECT_EQ(ScanNumberField(block, 10, 6), c.read);
  }
}

}  // namespace
}  // namespace tw
