/*
 * Turns the "@X" and "@CLS@" codes of a text line into ANSI sequences in one pass from left to
 * right; whatever is not a complete, valid code is copied byte for byte.
 */
#include "door/screen/colour_codes.h"

namespace tw {

namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, white) to ANSI.
constexpr const char* kBackground[16] = {"40",   "44",   "42",   "46",   "41",   "45",   "43",   "47",
                                         "5;40", "5;44", "5;42", "5;46", "5;41", "5;45", "5;43", "5;47"};
constexpr const char* kForeground[16] = {"30",   "34",   "32",   "36",   "31",   "35",   "33",   "37",
                                         "1;30", "1;34", "1;32", "1;36", "1;31", "1;35", "1;33", "1;37"};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // Lower-case digits are refused, so "@X1e" stays text.
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> AnsiColour(char background, char foreground) {
  int b = HexDigit(background), f = HexDigit(foreground);
  if (b < 0 || f < 0) return std::nullopt;
  // Digits 1 and E give ESC[0;44;1;33m; the leading 0 clears bright and blink left by an earlier
  // code.
  return std::string("\x1b[0;") + kBackground[b] + ";" + kForeground[f] + "m";
}

size_t ColourCodeAt(std::string_view text, size_t pos) {
  // A code cut off by the end of the text counts as none.
  if (pos + 4 > text.size() || text[pos] != '@' || text[pos + 1] != 'X') return 0;
  return (HexDigit(text[pos + 2]) >= 0 && HexDigit(text[pos + 3]) >= 0) ? 4 : 0;
}

std::string TranslateCodes(std::string_view line, bool translate) {
  std::string out;
  out.reserve(line.size() + 16);
  for (size_t i = 0; i < line.size();) {
    if (line.compare(i, kClearScreenCode.size(), kClearScreenCode) == 0) {
      out += kAnsiClearScreen;
      i += kClearScreenCode.size();
    } else if (ColourCodeAt(line, i)) {
      // The dereference holds because ColourCodeAt has just accepted both digits.
      if (translate) out += *AnsiColour(line[i + 2], line[i + 3]);
      i += 4;
    } else {
      out += line[i++];
    }
  }
  return out;
}

}  // namespace tw
