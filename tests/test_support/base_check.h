// Reads a message base back as its readers do and says what does not hold,
// for tests that kill or race posting doors: every number from the low to the
// high number has its index entry, pointing at a header with that number
// whose records lie inside the file; the active count is the messages found;
// the door's own reader walks it to the end; a walk from record to record
// meets every message whole, each number once; hostdump reads it without
// complaint. Records past the counted messages and index entries past the
// high number are allowed: that is what a killed append leaves.
#pragma once

#include <string>
#include <vector>

#include "shared/message_base.h"
#include "shared/message_header.h"

namespace tw {

struct BaseCheck {
  BaseCounts counts;
  std::vector<MessageHeader> messages;      // in number order
  std::vector<std::vector<uint8_t>> texts;  // each message's text records
  std::vector<int32_t> walked;              // the numbers the record walk meets, in file order
  std::vector<std::string> problems;
  bool ok() const { return problems.empty(); }
};

BaseCheck CheckMessageBase(const std::string& hostMessageFile);

}  // namespace tw
