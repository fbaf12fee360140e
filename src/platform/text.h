// Small text helpers shared by every layer. Texts are CP437 bytes: letter case
// is ASCII's only, so the bytes 0x80-0xFF (accented letters, box lines) are
// never folded, whatever locale the process runs under.
#pragma once

#include <string>
#include <string_view>

namespace tw {

// 'a'-'z' become 'A'-'Z'; every other byte stays as it is.
constexpr char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string UpperAscii(std::string_view text);

// Equal when upper-cased as above.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Fixed DOS fields are blank-padded: the text without its trailing blanks
// (a text of blanks only becomes empty). Only ' ' counts as a blank.
std::string TrimTrailingBlanks(std::string_view text);

// A NUL-terminated field: the text up to its first NUL, all of it when it has none.
std::string_view CutAtNul(std::string_view text);

}  // namespace tw
