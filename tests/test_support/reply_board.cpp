/*
 * Sets up four empty message bases and a caller who may use them, posts replies through the door's
 * own insert code and reads the results back from the raw files. The reading helpers go from the
 * base header to the index and from there to the message record, so they check the three against
 * each other. Each call reads the files again, and nothing is cached between a post and a check.
 */
#include "test_support/reply_board.h"

#include <algorithm>

#include "door/reply/reply_header.h"
#include "shared/day_number.h"
#include "shared/le.h"
#include "shared/mbf.h"

namespace tw {

Reply CallerReply(int conference, std::string subject, std::vector<std::string> lines) {
  Reply r;
  r.conference = conference;
  r.date = "12-22-26";
  r.time = "11:30";
  r.to = "ALL";
  r.from = "JOHN CALLER";
  r.subject = std::move(subject);
  r.lines = std::move(lines);
  return r;
}

// Encodes the whole reply and keeps its first block, so header and text in Post come from the same
// encoding.
ReplyHeader HeaderOf(const Reply& r) {
  std::vector<uint8_t> encoded = EncodeReply(r);
  ReplyHeader h;
  std::copy_n(encoded.begin(), h.block.size(), h.block.begin());
  return h;
}

ReplyBoard::ReplyBoard() {
  for (int c = 0; c < 4; ++c) f.call.user.SetWorkBit(WorkField::kUsable, c);
  f.WriteUserFile();
  for (int c = 0; c < 4; ++c) board.WriteBase(c, {});
}

bool ReplyBoard::Post(ReplyPosting& posting, const Reply& reply) {
  std::vector<uint8_t> encoded = EncodeReply(reply);
  // The header goes in separately, so the text passed on starts one block into the encoded reply.
  return InsertMessage(f.call, posting, HeaderOf(reply), std::span<const uint8_t>(encoded).subspan(kQwkBlockSize));
}

BaseCounts ReplyBoard::Counts(int c) const {
  std::string file = MessageFile(c);
  // A missing or cut-off header gives default counts instead of a read past the end of the string.
  if (file.size() < kBaseHeaderSize) return {};
  return ParseBaseHeader(reinterpret_cast<const uint8_t*>(file.data()));
}

int32_t ReplyBoard::IndexValue(int c, int32_t n) const {
  std::string index = f.tmp.ReadFile("c/" + board.BaseIndexFile(c));
  BaseCounts counts = Counts(c);
  // Entries are four bytes each, and the first belongs to the lowest message: with low = 5,
  // message 7 is at byte 8. A low of 0 counts as 1, so message 1 is then at byte 0.
  int64_t at = (int64_t{n} - std::max(counts.low, 1)) * 4;
  if (at < 0 || at + 4 > static_cast<int64_t>(index.size())) return -1;
  return MbfToLong(reinterpret_cast<const uint8_t*>(index.data() + at));
}

MessageHeader ReplyBoard::Header(int c, int32_t n) const {
  MessageHeader h;
  int32_t value = IndexValue(c, n);
  std::string file = MessageFile(c);
  size_t at = static_cast<size_t>(value - 1) * kMessageRecordSize;
  // Values of 1 and below, including the -1 for no entry, leave the header at its defaults.
  // Testing value first matters, since the offset computed from a negative one is a huge unsigned
  // number.
  if (value > 1 && at + kMessageRecordSize <= file.size()) std::copy_n(file.begin() + at, 128, h.bytes.begin());
  return h;
}

std::vector<DupeEntry> ReplyBoard::Dupes(int c) const {
  return ReadDupeIndex(f.fs, board.conferences[static_cast<size_t>(c)].messageBase + ".MDX").entries;
}

void ReplyBoard::WriteDupes(int c, const std::vector<DupeEntry>& entries) const {
  std::string bytes;
  for (const DupeEntry& e : entries) {
    auto b = EncodeDupeEntry(e);
    bytes.append(b.begin(), b.end());
  }
  f.tmp.WriteFile("c/" + board.BaseFile(c) + ".MDX", bytes);
}

void ReplyBoard::CheckDupes(int c, int keepDays) {
  ConferenceConfig& cc = f.call.config.conferences[static_cast<size_t>(c)];
  cc.SetFlag(kConfCheckDupes, true);
  cc.SetDaysToKeep(keepDays);
}

// The same day as the date in CallerReply, 12-22-26, with the year given as 126.
uint16_t ReplyBoard::Today() const { return DayNumber(12, 22, 126); }

std::vector<std::string> ReplyBoard::LogLines() const {
  std::string log = f.CallerLog();
  std::vector<std::string> lines;
  // The log is cut into 64-byte records; the text is taken from byte 6, 56 characters wide, and
  // loses its padding. An incomplete record at the end is ignored.
  for (size_t i = 0; i + 64 <= log.size(); i += 64) {
    std::string l = log.substr(i + 6, 56);
    while (!l.empty() && l.back() == ' ') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

}  // namespace tw
