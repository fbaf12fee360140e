#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(Cp437, GlyphsAsUtf8) {
  struct Case {
    uint8_t byte;
    const char* utf8;
  } cases[] = {
      {0x01, "\u263A"},                    // smiling face: control codes are shown as glyphs
      {0x1B, "\u2190"},                    // the glyph of ESC
      {0x7F, "\u2302"}, {0xB4, "\u2524"},  // the title's left joint
      {0xC3, "\u251C"},                    // and its right one
      {0xC4, "\u2500"}, {0xFB, "\u221A"}, {0x82, "\u00E9"}, {0x00, " "}, {0xFF, "\u00A0"}, {'A', "A"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUtf8(c.byte), c.utf8) << std::hex << int(c.byte);
}

TEST(Cp437, EveryByteHasItsOwnGlyph) {
  for (int a = 1; a < 256; ++a) {
    EXPECT_FALSE(Cp437ToUtf8(static_cast<uint8_t>(a)).empty());
    for (int b = a + 1; b < 256; ++b) {
      ASSERT_NE(Cp437ToUnicode(static_cast<uint8_t>(a)), Cp437ToUnicode(static_cast<uint8_t>(b)))
          << std::hex << a << " " << b;
    }
  }
}

TEST(Cp437, PrintableGlyphsMapBackButControlGlyphsDoNot) {
  for (int b = 0x20; b < 256; ++b) {
    if (b == 0x7F) continue;
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b))), b) << std::hex << b;
  }
  EXPECT_EQ(UnicodeToCp437(U'\u263A'), std::nullopt);  // a typed smiley is not Ctrl-A
  EXPECT_EQ(UnicodeToCp437(U'\u2190'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), std::nullopt);  // the euro sign has no place
}

// Terminals without UTF-8: every box glyph has its line-drawing letter, and
// an ASCII stand-in that keeps the picture readable.
TEST(Cp437, LineDrawingAndAscii) {
  struct Case {
    uint8_t byte;
    char line;
    char ascii;
  } cases[] = {
      {0xDA, 'l', '+'}, {0xC9, 'l', '+'}, {0xD6, 'l', '+'}, {0xBF, 'k', '+'}, {0xBC, 'j', '+'}, {0xC0, 'm', '+'},
      {0xC4, 'q', '-'}, {0xCD, 'q', '='}, {0xB3, 'x', '|'}, {0xBA, 'x', '|'}, {0xC7, 't', '+'}, {0xB6, 'u', '+'},
      {0xC5, 'n', '+'}, {0xB2, 'a', '#'}, {0xDB, 'a', '#'}, {0xFB, 0, '*'},   {0x82, 0, 'e'},   {0xE1, 0, 'B'},
      {0x18, 0, '^'},   {0x19, 0, 'v'},   {'A', 0, 'A'},    {0x00, 0, ' '},   {0xFF, 0, ' '},   {0x03, 0, '?'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToLineDrawing(c.byte), c.line) << std::hex << int(c.byte);
    EXPECT_EQ(Cp437ToAscii(c.byte), c.ascii) << std::hex << int(c.byte);
  }
  for (int b = 0; b < 256; ++b) {
    char a = Cp437ToAscii(static_cast<uint8_t>(b));
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << std::hex << b;
  }
}

TEST(Cp437, TextConversion) { EXPECT_EQ(Cp437TextToUtf8("\xDA\xC4\xBF ok"), "\u250C\u2500\u2510 ok"); }

}  // namespace
}  // namespace tw
