// Reply message files as offline readers write them, for tests, the stress
// run, benchmarks and fuzz seeds: the packet header block (the board
// identifier, blank-padded), then each reply as a QWK header block and its
// text blocks, lines ended by 0xE3, the last block blank-padded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tw {

struct Reply {
  int conference = 0;
  char status = ' ';
  std::string date = "12-23-26";  // "mm-dd-yy"
  std::string time = "10:00";
  std::string to = "ALL";
  std::string from;
  std::string subject;
  std::string password;
  std::string reference;  // "" = none (8 blanks)
  std::vector<std::string> lines;
  uint8_t activeFlag = 0xE1;
  uint8_t networkTag = ' ';
  // The conference and block count fields as written, when a test wants them wrong.
  std::optional<std::string> conferenceField;
  std::optional<std::string> blocksField;
};

// Today's local date as readers date a reply: "mm-dd-yy".
std::string TodaysReplyDate();

// The reply's header block and text blocks.
std::vector<uint8_t> EncodeReply(const Reply& reply);
// A whole reply message file for the board identifier.
std::vector<uint8_t> ReplyMessageFile(const std::string& boardId, const std::vector<Reply>& replies);

}  // namespace tw
