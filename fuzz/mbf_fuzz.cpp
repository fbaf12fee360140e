// MBF reals and whole numbers. Four bytes are checked against the value the
// format gives (computed in floating point, truncated toward zero, saturated
// to 32 bits); a 32-bit number is checked to come back exactly below 2^24 and
// with its 24 highest bits kept above.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "fuzz_support.h"
#include "shared/mbf.h"

namespace {

// The number an MBF single stands for, cut toward zero to 32 bits.
int32_t Reference(const uint8_t* b) {
  const int exponent = b[3];
  if (exponent == 0) return 0;
  const double mantissa = 0x800000 | (b[2] & 0x7F) << 16 | b[1] << 8 | b[0];
  double v = std::trunc(std::ldexp(mantissa, exponent - 152));
  if (b[2] & 0x80) v = -v;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

uint32_t Magnitude(int32_t n) { return n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n); }

// n with all but its 24 highest significant bits cleared.
int32_t Keep24Bits(int32_t n) {
  uint32_t m = Magnitude(n);
  int bits = 0;
  while (bits < 32 && (m >> bits) != 0) ++bits;
  if (bits > 24) m = (m >> (bits - 24)) << (bits - 24);
  return n < 0 ? static_cast<int32_t>(0u - m) : static_cast<int32_t>(m);
}

void CheckNumber(int32_t n) {
  const std::array<uint8_t, 4> mbf = tw::LongToMbf(n);
  const int32_t back = tw::MbfToLong(mbf.data());
  if (n == 0) {
    TW_FUZZ_CHECK(mbf == (std::array<uint8_t, 4>{0, 0, 0, 0}));
  } else {
    TW_FUZZ_CHECK(mbf[3] > 128 && ((mbf[2] & 0x80) != 0) == (n < 0));
  }
  if (Magnitude(n) < (1u << 24)) TW_FUZZ_CHECK(back == n);
  TW_FUZZ_CHECK(back == Keep24Bits(n));
  TW_FUZZ_CHECK(Reference(mbf.data()) == back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (size_t at = 0; at + 4 <= size; at += 4) {
    const std::array<uint8_t, 4> raw{data[at], data[at + 1], data[at + 2], data[at + 3]};

    // Any four bytes.
    const int32_t v = tw::MbfToLong(raw.data());
    TW_FUZZ_CHECK(v == Reference(raw.data()));
    const std::array<uint8_t, 4> again = tw::LongToMbf(v);
    const int32_t w = tw::MbfToLong(again.data());
    TW_FUZZ_CHECK(w == Keep24Bits(v));
    // Once stored, a number stays as it is.
    TW_FUZZ_CHECK(tw::LongToMbf(w) == again && tw::MbfToLong(tw::LongToMbf(w).data()) == w);

    // The same bytes as a whole number, and the 24-bit range on its own.
    int32_t n = static_cast<int32_t>(raw[0] | raw[1] << 8 | raw[2] << 16 | uint32_t{raw[3]} << 24);
    CheckNumber(n);
    CheckNumber(n >> 8);
    CheckNumber(-(n >> 8));
  }
  return 0;
}
