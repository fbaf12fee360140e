// The messages of a MESSAGES.DAT as a test reads them back: after its first
// block, each message's header block and the blocks it says it has.
#pragma once

#include <string>
#include <vector>

namespace tw {

struct PackedMessage {
  int number;
  int blocks;
  std::string to;
  int conference;
};

std::vector<PackedMessage> Packed(const std::string& dat);
std::vector<int> Numbers(const std::vector<PackedMessage>& packed);

}  // namespace tw
