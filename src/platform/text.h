// Small text helpers shared by every layer.
#pragma once

#include <string>
#include <string_view>

namespace tw {

// Fixed DOS fields are blank-padded: the text without its trailing blanks
// (a text of blanks only becomes empty).
std::string TrimTrailingBlanks(std::string_view text);

// Upper-cases ASCII letters.
std::string UpperAscii(std::string_view s);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace tw
