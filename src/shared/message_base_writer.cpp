/*
 * Builds a complete message base in memory and then writes it as two files. Write encodes the
 * messages in the order given and notes the header record of each by number; from that sorted map
 * come the low and high numbers and the index. The files are opened, and so emptied, only after
 * every check on the messages has passed, so a refused list leaves an existing base as it was.
 */
#include "shared/message_base_writer.h"

#include <algorithm>
#include <map>

#include "platform/dos_file.h"
#include "shared/message_base.h"

namespace tw {

namespace {
// At 4 bytes an entry this keeps the index to 4 MiB.
constexpr int64_t kMaxIndexSpan = 1 << 20;
}  // namespace

std::vector<uint8_t> MessageTextRecords(const std::vector<std::string>& lines) {
  std::vector<uint8_t> text;
  for (const std::string& line : lines) {
    text.insert(text.end(), line.begin(), line.end());
    text.push_back(kLineEnd);
  }
  // Rounds up to whole records: 130 bytes of text become 256, and no lines give no records at all.
  size_t padded = (text.size() + kMessageRecordSize - 1) / kMessageRecordSize * kMessageRecordSize;
  text.resize(padded, ' ');
  return text;
}

std::vector<uint8_t> EncodeMessage(const NewMessage& m) {
  std::vector<uint8_t> text = MessageTextRecords(m.lines);
  size_t blocks = 1 + text.size() / kMessageRecordSize;
  // The block count is one byte and includes the header, which leaves 254 text records or 32512
  // bytes. Empty can stand for too long because a good result holds at least the header record.
  if (blocks > 255) return {};
  MessageHeader h = MessageHeader::Blank();
  h.SetStatus(m.status);
  h.SetNumber(m.number);
  h.SetReplyTo(m.replyTo);
  h.SetBlockCount(static_cast<uint8_t>(blocks));
  h.SetDate(m.date);
  h.SetTime(m.time);
  h.SetTo(m.to);
  h.SetFrom(m.from);
  h.SetSubject(m.subject);
  h.SetPassword(m.password);
  h.SetNetworkTag(m.networkTag);
  h.SetActiveFlag(m.activeFlag);
  h.SetEcho(m.echo);
  std::vector<uint8_t> out(h.bytes.begin(), h.bytes.end());
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

Status MessageBaseWriter::Write(const DosFileSystem& fs, std::string_view messageFile) const {
  auto fail = [&](std::string what) { return Failure{what + ": " + std::string(messageFile) + "\n", kExitFatal}; };
  std::map<int32_t, uint32_t> headerRecords;  // number -> header record
  BaseCounts counts;
  // Blank record 0 is reserved first, so the first message lands at record 1; the counts are
  // copied over its start once they are known.
  std::vector<uint8_t> file(kMessageRecordSize, ' ');
  for (const NewMessage& m : messages_) {
    if (m.number < 1 || headerRecords.count(m.number)) return fail("Bad message number " + std::to_string(m.number));
    std::vector<uint8_t> encoded = EncodeMessage(m);
    if (encoded.empty()) return fail("Message " + std::to_string(m.number) + " too long");
    // Taken before the message is added: with 640 bytes so far, its header is record 5.
    headerRecords[m.number] = static_cast<uint32_t>(file.size() / kMessageRecordSize);
    file.insert(file.end(), encoded.begin(), encoded.end());
    // A killed message keeps its index entry and still counts for low and high.
    if (m.activeFlag != kMessageKilled) ++counts.active;
  }
  if (!headerRecords.empty()) {
    counts.low = headerRecords.begin()->first;
    counts.high = headerRecords.rbegin()->first;
  }
  auto head = BaseHeaderBytes(counts);
  std::copy(head.begin(), head.end(), file.begin());

  // The index holds a record for every number in between: keep it to a sane size.
  if (int64_t{counts.high} - counts.low >= kMaxIndexSpan) return fail("Message numbers too far apart");
  std::vector<uint8_t> index;
  if (!headerRecords.empty()) {
    // A 64-bit counter, so that the loop can end when the high number is INT32_MAX.
    for (int64_t n = counts.low; n <= counts.high; ++n) {
      auto it = headerRecords.find(static_cast<int32_t>(n));
      // A number without a message keeps four zero bytes, which read back as 0.
      std::array<uint8_t, kIndexRecordSize> entry{};
      if (it != headerRecords.end()) entry = IndexEntryFor(it->second);
      index.insert(index.end(), entry.begin(), entry.end());
    }
  }

  const unsigned flags = kOpenReadWrite | kOpenCreate | kOpenTruncate;
  DosFile msgs = DosFile::Open(fs, messageFile, flags);
  if (!msgs || msgs.Write(file.data(), file.size()) != static_cast<int64_t>(file.size())) {
    return fail("Cannot write message file");
  }
  DosFile ndx = DosFile::Open(fs, IndexFileName(messageFile), flags);
  if (!ndx || ndx.Write(index.data(), index.size()) != static_cast<int64_t>(index.size())) {
    return fail("Cannot write index file");
  }
  return std::nullopt;
}

}  // namespace tw
