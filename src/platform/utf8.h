// UTF-8 decoding, strict: what a UTF-8 terminal or a reader on one sends is
// taken apart one sequence at a time, and anything that is not well-formed
// UTF-8 is reported as such rather than guessed at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tw {

struct Utf8Char {
  char32_t codePoint = 0;
  std::size_t length = 0;  // 0: no valid sequence starts here
};
// The UTF-8 sequence that starts at text[pos]: its code point and length (1
// for ASCII). Length 0 when the bytes there begin no valid sequence: a
// continuation or invalid lead byte, an overlong form, a surrogate, a value
// past U+10FFFF, or a sequence cut off by the end of the text.
Utf8Char DecodeUtf8At(std::string_view text, std::size_t pos);
// The length a lead byte announces (1 to 4), 0 for a byte that leads none.
std::size_t Utf8SequenceLength(uint8_t lead);

}  // namespace tw
