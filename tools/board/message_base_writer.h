// Builds a message base from scratch: the base header with its counts, the
// messages, and the index with a record for every number from the low to the
// high number (0 for numbers without a message). Used by the demo-board
// builder and by tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_path.h"
#include "shared/failure.h"
#include "shared/message_header.h"

namespace tw {

inline constexpr uint8_t kLineEnd = 0xE3;  // ends every text line in the stored text

struct NewMessage {
  char status = ' ';
  int32_t number = 0;
  int32_t replyTo = 0;
  std::string date = "01-01-00";  // "mm-dd-yy"
  std::string time = "00:00";     // "hh:mm"
  std::string to = "ALL";
  std::string from{};
  std::string subject{};
  std::string password{};
  std::vector<std::string> lines{};  // each is stored followed by kLineEnd
  bool echo = false;
  uint8_t activeFlag = kMessageActive;
  uint16_t networkTag = 0x2020;  // two blanks: no network tag
};

// The stored text of the lines, blank-padded to whole records.
std::vector<uint8_t> MessageTextRecords(const std::vector<std::string>& lines);
// Header record followed by the text records; empty when the message needs
// more than 255 records.
std::vector<uint8_t> EncodeMessage(const NewMessage& message);

class MessageBaseWriter {
 public:
  void Add(NewMessage message) { messages_.push_back(std::move(message)); }
  // Creates (or empties) the message file and its ".NDX". Messages are stored
  // in the order added; their numbers must be distinct and at least 1.
  Status Write(const DosFileSystem& fs, std::string_view messageFile) const;

 private:
  std::vector<NewMessage> messages_;
};

}  // namespace tw
