// Code page 437, the character set of the PC text screen, and Unicode. Every
// byte has a glyph, the control range included (0x01 is a smiling face, 0x1B an
// arrow), because the screen shows cells, not a character stream.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

// The Unicode code point of the glyph the screen shows for the byte. 0x00 is
// shown as a blank.
char32_t Cp437ToUnicode(uint8_t byte);

// The same glyph as UTF-8 (1 to 3 bytes).
std::string_view Cp437ToUtf8(uint8_t byte);

// A whole code-page-437 text as UTF-8, glyph by glyph.
std::string Cp437TextToUtf8(std::string_view bytes);

// The byte for a character typed on a Unicode keyboard: printable characters
// only (0x20-0x7E and 0x80-0xFF). The glyphs of the control range are not
// mapped back, so a typed arrow never becomes a control code.
std::optional<uint8_t> UnicodeToCp437(char32_t codePoint);

// For terminals without UTF-8: the character of the VT100 line-drawing set
// ("l" for a top left corner, "q" for a horizontal line, "a" for the shaded
// block) that stands for a box or block glyph, double lines as single ones;
// 0 for every other byte.
char Cp437ToLineDrawing(uint8_t byte);

// A plain ASCII character that comes closest to the glyph: letters without
// their accents, '+', '-', '=' and '|' for box lines, '#' for blocks, '*' for
// the check mark, '?' where nothing fits. 0x00 and 0xFF are blanks.
char Cp437ToAscii(uint8_t byte);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace tw
