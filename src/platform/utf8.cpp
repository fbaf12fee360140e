/*
 * The lead byte fixes the length and the first payload bits, each continuation byte adds six more,
 * and the finished value is range-checked last.
 */
#include "platform/utf8.h"

namespace tw {

std::size_t Utf8SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could only start overlong forms, 0xF5 up only values past
  // U+10FFFF: they lead nothing.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

Utf8Char DecodeUtf8At(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return {};
  auto lead = static_cast<uint8_t>(text[pos]);
  std::size_t length = Utf8SequenceLength(lead);
  if (length == 0 || text.size() - pos < length) return {};
  if (length == 1) return {lead, 1};
  // For length 3 the mask is 0x7F >> 3 = 0x0F, so lead 0xE2 contributes 2.
  char32_t cp = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    auto b = static_cast<uint8_t>(text[pos + i]);
    if ((b & 0xC0) != 0x80) return {};
    cp = (cp << 6) | (b & 0x3F);
  }
  // Indexed by length: E0 80 80 gives 0, below 0x800, and is refused.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
  return {cp, length};
}

}  // namespace tw
