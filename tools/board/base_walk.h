// A message base walked as a packer or a renumbering tool walks it: from the
// first record after the base header, header by header, each followed by its
// block count of records, rather than through the index. Where the walk does
// not meet a message header, or meets a number twice, the base is torn even
// if every index entry still reads.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shared/message_base.h"
#include "shared/message_header.h"

namespace tw {

struct WalkedMessage {
  uint32_t record = 0;
  int32_t number = 0;
  uint8_t blocks = 0;
};

struct BaseWalk {
  std::vector<WalkedMessage> messages;  // in file order
  // Where the counted messages end: the record after the last one the index places.
  uint32_t countedEnd = 1;
  // Records at or past countedEnd: what an append that never got counted leaves.
  uint64_t leftoverRecords = 0;
  // What does not hold, each naming its record.
  std::vector<std::string> problems;
  bool ok() const { return problems.empty(); }
};

// Reads the whole record at a record number (record 0 is the base header);
// false when the file holds no whole record there.
using RecordReader = std::function<bool(uint64_t record, MessageHeader& into)>;

// fileSize: the message file's length; index: its .NDX.
BaseWalk WalkMessageBase(uint64_t fileSize, const RecordReader& read, std::span<const uint8_t> index);
// The same on a message file in memory.
BaseWalk WalkMessageBase(std::span<const uint8_t> file, std::span<const uint8_t> index);

}  // namespace tw
