#include "door/screen/colour_codes.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(ColourCodes, DigitsMapToAnsiColours) {
  struct Case {
    char b, f;
    const char* ansi;
  } cases[] = {
      {'0', 'F', "\x1b[0;40;1;37m"}, {'1', 'E', "\x1b[0;44;1;33m"}, {'0', '7', "\x1b[0;40;37m"},
      {'8', '4', "\x1b[0;5;40;31m"}, {'C', '0', "\x1b[0;5;41;30m"},
  };
  for (const auto& c : cases) EXPECT_EQ(AnsiColour(c.b, c.f), c.ansi) << c.b << c.f;
}

TEST(ColourCodes, BadDigitsAreNotCodes) {
  EXPECT_FALSE(AnsiColour('G', '0'));
  EXPECT_FALSE(AnsiColour('0', 'f'));     // lower case is not a digit here
  EXPECT_EQ(ColourCodeAt("@X0", 0), 0u);  // a code cut short by the end of the text
  EXPECT_EQ(ColourCodeAt("@XZZ", 0), 0u);
  EXPECT_EQ(ColourCodeAt("a@X1F", 1), 4u);
}

TEST(ColourCodes, TranslateForPacketFiles) {
  EXPECT_EQ(TranslateCodes("@X0FHi@CLS@", true), "\x1b[0;40;1;37mHi\x1b[2J");
  EXPECT_EQ(TranslateCodes("@X0FHi@CLS@", false), "Hi\x1b[2J");
  EXPECT_EQ(TranslateCodes("50@ off @cls@ @X", false), "50@ off @cls@ @X");
}

}  // namespace
}  // namespace tw
