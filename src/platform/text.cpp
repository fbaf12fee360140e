/*
 * Folds, compares and trims byte strings, and turns decimal text into numbers. Folding and
 * comparison both rest on the header's one-character UpperAscii, so they agree on what a letter
 * is. The number readers build their value digit by digit and differ in what bounds it: a clamp, a
 * freeze, a ceiling or a length limit. No state is kept between calls.
 */
#include "platform/text.h"

#include <algorithm>
#include <climits>

namespace tw {

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

std::string TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

std::string_view TrimSpace(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Without a NUL, find gives npos, which substr takes as "to the end".
std::string_view CutAtNul(std::string_view text) { return text.substr(0, text.find('\0')); }

namespace {
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::optional<int> ReadClampedSigned(std::string_view text, size_t& pos) {
  size_t i = pos;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || !IsDigit(text[i])) return std::nullopt;
  int64_t v = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    v = v * 10 + (text[i] - '0');
    // The cap is one past INT_MAX so that a minus sign can still reach INT_MIN: "-2147483648"
    // stays exact, while "2147483648" comes down to 2147483647 at the return.
    if (v > int64_t{INT_MAX} + 1) v = int64_t{INT_MAX} + 1;  // further digits cannot bring it back
  }
  if (negative) v = -v;
  // Stored only on success; a failed read leaves pos ahead of the blanks it skipped.
  pos = i;
  return static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
}

std::optional<int> ReadClampedSigned(std::string_view text) {
  size_t pos = 0;
  return ReadClampedSigned(text, pos);
}

std::optional<long> ReadFrozenSigned(std::string_view text, long freezeAt) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i >= text.size() || !IsDigit(text[i])) return std::nullopt;
  long value = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    // The test precedes the digit, so the result can pass freezeAt: with 1000, "123456" stops at
    // 1234.
    if (value < freezeAt) value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

std::optional<uint32_t> ReadDigitsHeldAt(std::string_view text, uint32_t ceiling) {
  if (text.empty() || !IsDigit(text[0])) return std::nullopt;
  uint64_t n = 0;
  for (size_t i = 0; i < text.size() && IsDigit(text[i]); ++i) {
    // Widened to 64 bits because ten times a large ceiling would wrap in 32. With ceiling 255,
    // "300" goes 3, 30, 255.
    n = std::min<uint64_t>(n * 10 + static_cast<uint64_t>(text[i] - '0'), ceiling);
  }
  return static_cast<uint32_t>(n);
}

std::optional<int64_t> ReadPlainDigits(std::string_view text, size_t maxDigits) {
  // Leading zeros count towards the length: "007" fails when maxDigits is 2.
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  int64_t n = 0;
  for (char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace tw
