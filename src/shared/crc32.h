// The common reflected CRC-32 table (polynomial 0xEDB88320) as a bare update:
// no inversion on the way in or out. The duplicate indexes hash messages with
// it from a start of 0, so the inversions of the usual CRC-32 must not be added.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tw {

// Continues crc over length bytes. The standard CRC-32 is
// Crc32Update(0xFFFFFFFF, data, n) ^ 0xFFFFFFFF.
uint32_t Crc32Update(uint32_t crc, const void* data, size_t length);

}  // namespace tw
