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

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace tw
