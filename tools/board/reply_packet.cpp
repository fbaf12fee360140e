/*
 * Encodes replies into the bytes of a reply message file. Each reply becomes one 128-byte header
 * block of fixed-width fields followed by its text, padded to whole blocks, and the file is a
 * board identifier block with the encoded replies behind it in the order given. Header fields can
 * be overridden with raw text, so malformed packets can be made as well as good ones.
 */
#include "board/reply_packet.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace tw {

namespace {

constexpr size_t kBlock = 128;
constexpr uint8_t kLineEnd = 0xE3;

// Fills the field exactly: shorter text is padded with blanks and longer text is cut, so a long
// name cannot spill into the field after it.
void Put(std::vector<uint8_t>& block, size_t offset, size_t size, const std::string& text) {
  for (size_t i = 0; i < size; ++i) block[offset + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
}

std::string LeftNumber(long n, size_t width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%-*ld", static_cast<int>(width), n);
  return std::string(buffer).substr(0, width);
}

}  // namespace

std::string TodaysReplyDate() {
  std::time_t t = std::time(nullptr);
  std::tm lt{};
  localtime_r(&t, &lt);
  char date[32];
  // tm_year counts from 1900, so 2026 is 126 and prints as 26.
  std::snprintf(date, sizeof date, "%02d-%02d-%02d", (lt.tm_mon + 1) % 100, lt.tm_mday % 100, lt.tm_year % 100);
  return date;
}

std::vector<uint8_t> EncodeReply(const Reply& r) {
  std::vector<uint8_t> text;
  for (const std::string& line : r.lines) {
    text.insert(text.end(), line.begin(), line.end());
    text.push_back(kLineEnd);
  }
  // Rounds up to whole blocks: 130 bytes of text give (130 + 127) / 128 = 2 blocks, or 256 bytes.
  // A reply without lines gets no text block.
  text.resize((text.size() + kBlock - 1) / kBlock * kBlock, ' ');
  // The count includes the header block, so those 130 bytes are announced as 3.
  const size_t blocks = 1 + text.size() / kBlock;

  std::vector<uint8_t> out(kBlock, ' ');
  out[0] = static_cast<uint8_t>(r.status);
  Put(out, 1, 7, r.conferenceField ? *r.conferenceField : LeftNumber(r.conference, 7));
  Put(out, 8, 8, r.date);
  Put(out, 16, 5, r.time);
  Put(out, 21, 25, r.to);
  Put(out, 46, 25, r.from);
  Put(out, 71, 25, r.subject);
  Put(out, 96, 12, r.password);
  Put(out, 108, 8, r.reference);
  Put(out, 116, 6, r.blocksField ? *r.blocksField : LeftNumber(static_cast<long>(blocks), 6));
  out[122] = r.activeFlag;
  // Low byte first: conference 300 (0x012C) is stored as 0x2C, 0x01. It comes from the number even
  // when conferenceField overrides the text field.
  out[123] = static_cast<uint8_t>(r.conference & 0xFF);
  out[124] = static_cast<uint8_t>((r.conference >> 8) & 0xFF);
  out[127] = r.networkTag;
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

std::vector<uint8_t> ReplyMessageFile(const std::string& boardId, const std::vector<Reply>& replies) {
  std::vector<uint8_t> out(kBlock, ' ');
  std::copy_n(boardId.begin(), std::min(boardId.size(), kBlock), out.begin());
  for (const Reply& r : replies) {
    std::vector<uint8_t> encoded = EncodeReply(r);
    out.insert(out.end(), encoded.begin(), encoded.end());
  }
  return out;
}

}  // namespace tw
