#include "door/call/caller_log.h"

#include <gtest/gtest.h>

#include <string>

namespace tw {
namespace {

TEST(LogLine, CutsLongTextsTo56Characters) {
  std::string seventy(70, 'x');
  EXPECT_EQ(FormatLogLine(seventy), "      " + std::string(56, 'x') + "\r\n");
}

}  // namespace
}  // namespace tw
