/*
 * Computes a CRC-16 one byte at a time, using a lookup table built at compile time in place of
 * eight shift steps per byte.
 */
#include "shared/crc16.h"

#include <array>

namespace tw {

namespace {

constexpr std::array<uint16_t, 256> MakeTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    // For i = 1, seven shifts reach 0x8000 and the eighth pushes that bit out, leaving 0x1021 in
    // table[1].
    uint16_t crc = static_cast<uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    table[i] = crc;
  }
  return table;
}

constexpr std::array<uint16_t, 256> kTable = MakeTable();

}  // namespace

uint16_t Crc16(const void* data, size_t length, uint16_t start) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint16_t crc = start;
  for (size_t i = 0; i < length; ++i) {
    crc = static_cast<uint16_t>((crc << 8) ^ kTable[((crc >> 8) ^ p[i]) & 0xFF]);
  }
  return crc;
}

}  // namespace tw
