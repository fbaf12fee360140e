// The in-band codes of the door's texts and display files: "@X" with a
// background and a foreground hexadecimal digit, and "@CLS@".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tw {

// ESC "[0;b;fm" for the two digit characters, or nothing when either is not
// 0-9 or A-F (such a code is then printed as text).
std::optional<std::string> AnsiColour(char background, char foreground);

inline constexpr std::string_view kClearScreenCode = "@CLS@";
inline constexpr std::string_view kAnsiClearScreen = "\x1b[2J";

// Length of a colour code at text[pos] ("@X" and two valid digits), else 0.
size_t ColourCodeAt(std::string_view text, size_t pos);

// The line with its codes turned into ANSI sequences (translate) or removed;
// "@CLS@" becomes ESC[2J either way. Used when display files are copied into packets.
std::string TranslateCodes(std::string_view line, bool translate);

}  // namespace tw
