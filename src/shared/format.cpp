/*
 * Measures the formatted text with a first vsnprintf pass, then prints it into a buffer of that
 * size.
 */
#include "shared/format.h"

#include <cstdio>
#include <vector>

namespace tw {

std::string VFormat(const char* format, va_list args) {
  va_list copy;
  // vsnprintf uses up its va_list, so the measuring pass gets a copy.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return std::string();
  std::vector<char> buf(static_cast<size_t>(n) + 1);
  std::vsnprintf(buf.data(), buf.size(), format, args);
  return std::string(buf.data(), static_cast<size_t>(n));
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = VFormat(format, args);
  va_end(args);
  return s;
}

}  // namespace tw
