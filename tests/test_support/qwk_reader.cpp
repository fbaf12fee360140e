/*
 * Walks a packed message file in 128-byte blocks, reading each header's fields from fixed columns
 * and skipping its text by the block count.
 */
#include "test_support/qwk_reader.h"

#include <cstdlib>

namespace tw {

std::vector<PackedMessage> Packed(const std::string& dat) {
  std::vector<PackedMessage> out;
  size_t pos = 128;
  while (pos + 128 <= dat.size()) {
    int blocks = std::atoi(dat.substr(pos + 116, 6).c_str());
    // Low byte first: 0x2C, 0x01 is conference 300.
    int conference = static_cast<uint8_t>(dat[pos + 123]) | static_cast<uint8_t>(dat[pos + 124]) << 8;
    out.push_back({std::atoi(dat.substr(pos + 1, 7).c_str()), blocks, dat.substr(pos + 21, 25), conference});
    // A count below 1 would never move pos forward.
    if (blocks < 1) break;
    pos += static_cast<size_t>(blocks) * 128;
  }
  return out;
}

std::vector<int> Numbers(const std::vector<PackedMessage>& packed) {
  std::vector<int> out;
  for (const auto& m : packed) out.push_back(m.number);
  return out;
}

}  // namespace tw
