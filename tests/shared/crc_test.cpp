/*
 * Checks the CRC-16 and CRC-32 routines against slow bit-by-bit versions and against published
 * check values. Both references take the running value as a parameter, so the same inputs can be
 * run from several start values and a long run can be split into chained calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "shared/crc16.h"
#include "shared/crc32.h"

namespace tw {
namespace {

// Bit-at-a-time references, independent of the tables.
uint16_t BitwiseCrc16(const std::string& s, uint16_t crc) {
  for (unsigned char c : s) {
    // This CRC shifts left, so the byte enters at the top; the cast after each shift drops what
    // moves above bit 15.
    crc ^= static_cast<uint16_t>(c << 8);
    for (int i = 0; i < 8; ++i) crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

uint32_t BitwiseCrc32(const std::string& s, uint32_t crc) {
  for (unsigned char c : s) {
    // The reflected form shifts right, so the byte enters at the low end and bit 0 decides the
    // XOR.
    crc ^= c;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc;
}

// Inputs with embedded NULs carry an explicit length, because construction from a plain literal
// would stop at the first NUL.
const std::string kInputs[] = {
    "",
    "123456789",
    std::string(25, ' '),          // a blank name field
    std::string("SYSOP\0\0 ", 8),  // NULs count
    "JOHN DOE                 ",
    std::string("\xff\x80\xe3\x00\x7f", 5),  // bytes above 127 are unsigned
    std::string(300, '\xe3'),
};

TEST(Crc16, MatchesBitwiseReference) {
  for (const std::string& s : kInputs) {
    for (uint16_t start : {uint16_t{0}, uint16_t{0x2020}, uint16_t{0xFFFF}}) {
      EXPECT_EQ(Crc16(s.data(), s.size(), start), BitwiseCrc16(s, start)) << s.size() << " bytes from " << start;
    }
  }
}

TEST(Crc16, XmodemCheckValueAndExactLength) {
  EXPECT_EQ(Crc16("123456789", 9, 0), 0x31C3);
  // Trailing blanks and NULs change the value: nothing is trimmed.
  EXPECT_NE(Crc16("AB ", 3, 0), Crc16("AB", 2, 0));
  EXPECT_NE(Crc16("AB\0", 3, 0), Crc16("AB", 2, 0));
  // The start value chains runs.
  EXPECT_EQ(Crc16("6789", 4, Crc16("12345", 5, 0)), 0x31C3);
}

TEST(Crc32Update, MatchesBitwiseReferenceWithoutInversion) {
  for (const std::string& s : kInputs) {
    for (uint32_t start : {0u, 0xFFFFFFFFu, 0x12345678u}) {
      EXPECT_EQ(Crc32Update(start, s.data(), s.size()), BitwiseCrc32(s, start)) << s.size() << " bytes";
    }
  }
  // Without inversions, zero bytes from 0 stay 0.
  std::string zeros(16, '\0');
  EXPECT_EQ(Crc32Update(0, zeros.data(), zeros.size()), 0u);
}

TEST(Crc32Update, StandardCrc32WhenInvertedByTheCaller) {
  EXPECT_EQ(Crc32Update(0xFFFFFFFFu, "123456789", 9) ^ 0xFFFFFFFFu, 0xCBF43926u);
  EXPECT_EQ(Crc32Update(Crc32Update(0, "1234", 4), "56789", 5), Crc32Update(0, "123456789", 9));
}

}  // namespace
}  // namespace tw
