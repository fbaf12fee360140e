/*
 * Parses signed decimals joined by one separator in a single left-to-right pass, clamping each to
 * the range of int.
 */
#include "shared/text_numbers.h"

#include <climits>
#include <cstdint>

namespace tw {

namespace {
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

int ReadSeparatedNumbers(std::string_view text, char separator, std::span<int> out) {
  size_t i = 0;
  int stored = 0;
  // Slots past the returned count keep the caller's values.
  for (int& slot : out) {
    if (stored > 0) {
      if (i >= text.size() || text[i] != separator) break;
      ++i;
    }
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    // With '-' as separator, "10--20" gives 10 and -20.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size() || !IsDigit(text[i])) break;
    int64_t v = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      v = v * 10 + (text[i] - '0');
      // INT_MAX + 1 is kept because its negative is INT_MIN.
      if (v > int64_t{INT_MAX} + 1) v = int64_t{INT_MAX} + 1;  // further digits cannot bring it back
    }
    if (negative) v = -v;
    slot = static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
    ++stored;
  }
  return stored;
}

}  // namespace tw
