// Microsoft Binary Format single-precision reals holding whole numbers: how
// message bases and QWK index files store message and record numbers.
//
// As stored: byte 0 = mantissa bits 0-7, byte 1 = bits 8-15, byte 2 = sign
// (bit 7) and bits 16-22, byte 3 = exponent with bias 128. The mantissa has an
// implicit leading 1 above bit 22; exponent 0 is the value 0.
#pragma once

#include <array>
#include <cstdint>

namespace tw {

// The value truncated toward zero to a whole number. Exponents 1 to 128 are
// values below 1 and give 0; exponents 129 to 160 are converted exactly
// (the magnitude 2^31 only as a negative number); larger magnitudes saturate
// to INT32_MAX or INT32_MIN.
int32_t MbfToLong(const uint8_t* fourBytes);

// 0 gives four zero bytes. Magnitudes below 2^24 are stored exactly; larger
// ones keep their 24 highest bits (the rest is dropped, toward zero), so
// INT32_MAX is stored as 2147483520 and INT32_MIN exactly.
std::array<uint8_t, 4> LongToMbf(int32_t value);

}  // namespace tw
