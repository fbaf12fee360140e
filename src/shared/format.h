// printf-style formatting into a string, for texts both programs build
// (code-page 437 bytes pass through untouched).
#pragma once

#include <cstdarg>
#include <string>

namespace tw {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormat(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace tw
