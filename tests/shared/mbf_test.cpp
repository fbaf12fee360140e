/*
 * Checks the conversion between 32-bit integers and four-byte floating-point values against fixed
 * encodings, round trips and results computed in double. The first three bytes hold the mantissa,
 * low byte first, with the sign in the top bit of the third; the fourth is the exponent, biased by
 * 128. Integers below 2^24 in magnitude come back exactly, larger ones lose low bits, and decoding
 * clamps to the int32_t range.
 */
#include "shared/mbf.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tw {
namespace {

using Bytes = std::array<uint8_t, 4>;

// For 100, the third byte 0x48 with the implied top bit gives the mantissa 0xC80000 / 2^24 =
// 0.78125, and exponent 0x87 scales it by 2^7.
TEST(Mbf, KnownEncodings) {
  struct Case {
    int32_t value;
    Bytes bytes;
  };
  const Case cases[] = {
      {0, {0x00, 0x00, 0x00, 0x00}},         {1, {0x00, 0x00, 0x00, 0x81}},
      {-1, {0x00, 0x00, 0x80, 0x81}},        {2, {0x00, 0x00, 0x00, 0x82}},
      {3, {0x00, 0x00, 0x40, 0x82}},         {100, {0x00, 0x00, 0x48, 0x87}},
      {911221, {0x50, 0x77, 0x5E, 0x94}},    {0xFFFFFF, {0xFF, 0xFF, 0x7F, 0x98}},  // largest exponent 152 value
      {0x1000000, {0x00, 0x00, 0x00, 0x99}}, {std::numeric_limits<int32_t>::min(), {0x00, 0x00, 0x80, 0xA0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LongToMbf(c.value), c.bytes) << c.value;
    EXPECT_EQ(MbfToLong(c.bytes.data()), c.value) << c.value;
  }
}

TEST(Mbf, RoundTripsEveryMagnitudeBelow2To24) {
  for (int shift = 0; shift < 24; ++shift) {
    // From shift 1 on these are the lowest, second and highest value of one bit length: shift 23
    // gives 8388608, 8388609 and 16777215, the largest that fits 24 bits.
    for (int32_t v : {int32_t{1} << shift, (int32_t{1} << shift) + 1, (int32_t{2} << shift) - 1}) {
      for (int32_t s : {v, -v}) {
        Bytes b = LongToMbf(s);
        EXPECT_EQ(MbfToLong(b.data()), s);
        EXPECT_GE(b[3], 129);
        EXPECT_LE(b[3], 152);
      }
    }
  }
}

// Each whole-number exponent against the real value the format describes.
TEST(Mbf, ExponentsOfWholeNumbersTruncateTowardZero) {
  for (int exponent = 129; exponent <= 160; ++exponent) {
    for (Bytes b : {Bytes{0x00, 0x00, 0x00, 0}, Bytes{0xFF, 0xFF, 0x7F, 0}, Bytes{0x34, 0x12, 0x56, 0}}) {
      for (bool negative : {false, true}) {
        b[3] = static_cast<uint8_t>(exponent);
        b[2] = static_cast<uint8_t>((b[2] & 0x7F) | (negative ? 0x80 : 0));
        double mantissa = (0x800000 | ((b[2] & 0x7F) << 16) | (b[1] << 8) | b[0]) / 16777216.0;
        double real = std::trunc(std::ldexp(mantissa, exponent - 128));
        if (negative) real = -real;
        // Exponent 160 reaches 2^31 and beyond, and casting a double outside the int32_t range is
        // undefined, so the expected value is clamped before the cast.
        real = std::fmin(std::fmax(real, -2147483648.0), 2147483647.0);
        EXPECT_EQ(MbfToLong(b.data()), static_cast<int32_t>(real))
            << "exponent " << exponent << (negative ? " negative" : "");
      }
    }
  }
}

TEST(Mbf, ValuesOutsideWholeNumbersAreBounded) {
  struct Case {
    Bytes bytes;
    int32_t expected;
  };
  const Case cases[] = {
      {{0xFF, 0xFF, 0xFF, 0x00}, 0},                                    // exponent 0 is 0 whatever the mantissa
      {{0x00, 0x00, 0x00, 0x01}, 0},                                    // tiny
      {{0xFF, 0xFF, 0x7F, 0x80}, 0},                                    // 0.99...
      {{0x20, 0x20, 0x20, 0x20}, 0},                                    // four blanks
      {{0x00, 0x00, 0x00, 0xA1}, std::numeric_limits<int32_t>::max()},  // 2^32
      {{0x00, 0x00, 0x80, 0xA1}, std::numeric_limits<int32_t>::min()},
      {{0xFF, 0xFF, 0x7F, 0xFF}, std::numeric_limits<int32_t>::max()},
      {{0xFF, 0xFF, 0xFF, 0xFF}, std::numeric_limits<int32_t>::min()},
      {{0x00, 0x00, 0x00, 0xA0}, std::numeric_limits<int32_t>::max()},  // +2^31 does not fit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MbfToLong(c.bytes.data()), c.expected)
        << std::hex << int(c.bytes[0]) << ' ' << int(c.bytes[1]) << ' ' << int(c.bytes[2]) << ' ' << int(c.bytes[3]);
  }
}

// 2147483647 has 31 significant bits, so the lowest 7 are dropped: 2147483647 - 127 = 2147483520.
// The bits are cut, not rounded: 0x1000003 becomes 0x1000002, not 0x1000004.
TEST(Mbf, LargeMagnitudesKeepTheirTop24Bits) {
  const int32_t max = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(LongToMbf(max), (Bytes{0xFF, 0xFF, 0x7F, 0x9F}));
  EXPECT_EQ(MbfToLong(LongToMbf(max).data()), 2147483520);
  EXPECT_EQ(MbfToLong(LongToMbf(-max).data()), -2147483520);
  EXPECT_EQ(MbfToLong(LongToMbf(0x1000001).data()), 0x1000000);
  EXPECT_EQ(MbfToLong(LongToMbf(0x1000003).data()), 0x1000002);
}

}  // namespace
}  // namespace tw
