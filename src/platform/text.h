// Small text helpers shared by every layer. Texts are CP437 bytes: letter case
// is ASCII's only, so the bytes 0x80-0xFF (accented letters, box lines) are
// never folded, whatever locale the process runs under.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

// The text without blanks and tabs at either end.
std::string_view TrimSpace(std::string_view text);

// A NUL-terminated field: the text up to its first NUL, all of it when it has none.
std::string_view CutAtNul(std::string_view text);

// Number readers. They differ on purpose, each as its texts were always read;
// none reads past the text or overflows. A blank here is ' ' or '\t'..'\r'.

// Blanks, a sign, digits, as "%d" scans them; a value past int is clamped to
// INT_MIN or INT_MAX. pos is where reading starts and, when a number is read,
// ends up just after its digits. Nothing when no digit follows the sign.
std::optional<int> ReadClampedSigned(std::string_view text, size_t& pos);
std::optional<int> ReadClampedSigned(std::string_view text);

// Blanks, a sign, digits; the digits stop counting once the value has
// reached freezeAt, so a long number stays large without overflowing.
std::optional<long> ReadFrozenSigned(std::string_view text, long freezeAt);

// Digits from the very first byte (no blank, no sign), up to the first other
// byte; the value is held at ceiling.
std::optional<uint32_t> ReadDigitsHeldAt(std::string_view text, uint32_t ceiling);

// The whole text is 1 to maxDigits (at most 18) digits and nothing else.
std::optional<int64_t> ReadPlainDigits(std::string_view text, size_t maxDigits);

}  // namespace tw
