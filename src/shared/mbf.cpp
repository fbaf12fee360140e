#include "shared/mbf.h"

#include <limits>

namespace tw {

namespace {
constexpr int kBias = 128;
constexpr int kWholeShift = 152;  // exponent at which the 24-bit mantissa is a whole number as it stands
constexpr uint32_t kHiddenBit = 0x800000;
}  // namespace

int32_t MbfToLong(const uint8_t* b) {
  const int exponent = b[3];
  if (exponent <= kBias) return 0;  // 0, or a magnitude below 1
  const bool negative = (b[2] & 0x80) != 0;
  const uint64_t mantissa =
      kHiddenBit | (static_cast<uint32_t>(b[2] & 0x7F) << 16) | (static_cast<uint32_t>(b[1]) << 8) | b[0];
  uint64_t magnitude;
  if (exponent <= kWholeShift) {
    magnitude = mantissa >> (kWholeShift - exponent);  // shift 0 to 23
  } else if (exponent - kWholeShift <= 8) {
    magnitude = mantissa << (exponent - kWholeShift);  // below 2^32
  } else {
    magnitude = uint64_t{1} << 32;  // beyond every 32-bit number
  }
  constexpr uint64_t kMax = std::numeric_limits<int32_t>::max();
  if (negative) {
    if (magnitude > kMax) return std::numeric_limits<int32_t>::min();
    return -static_cast<int32_t>(magnitude);
  }
  return magnitude > kMax ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(magnitude);
}

std::array<uint8_t, 4> LongToMbf(int32_t value) {
  if (value == 0) return {0, 0, 0, 0};
  const bool negative = value < 0;
  uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  int exponent = kWholeShift;
  // Normalise so that the leading 1 sits at bit 23: at most 23 steps left or 8 right.
  while (magnitude >= (kHiddenBit << 1)) {
    magnitude >>= 1;
    ++exponent;
  }
  while ((magnitude & kHiddenBit) == 0) {
    magnitude <<= 1;
    --exponent;
  }
  return {static_cast<uint8_t>(magnitude), static_cast<uint8_t>(magnitude >> 8),
          static_cast<uint8_t>((negative ? 0x80 : 0) | ((magnitude >> 16) & 0x7F)), static_cast<uint8_t>(exponent)};
}

}  // namespace tw
