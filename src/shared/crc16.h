// The XMODEM CRC-16 (polynomial 0x1021, most significant bit first, no final
// inversion). It tags the messages a network sysop's replies create, so that
// the sysop's own messages are not sent back in that sysop's packets.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tw {

// CRC over exactly length bytes (NULs and blanks included), from start.
uint16_t Crc16(const void* data, size_t length, uint16_t start);

}  // namespace tw
