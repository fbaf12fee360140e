/*
 * Parses separated integers from text into the caller's slots, stopping at the first mismatch.
 */
#include "shared/text_numbers.h"

#include "platform/text.h"

namespace tw {

int ReadSeparatedNumbers(std::string_view text, char separator, std::span<int> out) {
  size_t i = 0;
  int stored = 0;
  for (int& slot : out) {
    if (stored > 0) {
      // "10-" still counts one number.
      if (i >= text.size() || text[i] != separator) break;
      ++i;
    }
    std::optional<int> v = ReadClampedSigned(text, i);
    if (!v) break;
    slot = *v;
    ++stored;
  }
  return stored;
}

}  // namespace tw
