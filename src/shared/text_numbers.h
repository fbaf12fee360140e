// Decimal numbers inside host texts ("@10-20" addressees, "01-15-91" dates
// of file lists), read the way "%d-%d-%d" reads them but with defined
// results: a number too large for int is clamped instead of overflowing.
#pragma once

#include <span>
#include <string_view>

namespace tw {

// Reads up to out.size() numbers joined by separator: blanks before each
// number are skipped, a sign is allowed, and the separator must follow the
// previous number directly. Returns how many numbers were stored.
int ReadSeparatedNumbers(std::string_view text, char separator, std::span<int> out);

}  // namespace tw
