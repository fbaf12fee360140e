/*
 * Turns messages held in memory into a complete base on disk. Write encodes and checks the whole
 * set before it opens a file, then appends the encoded messages in their stored order and fills in
 * the header counts last. EncodeMessage builds the header record and takes the padded text from
 * MessageTextRecords; an empty result from it means the message is too long.
 */
#include "board/message_base_writer.h"

#include <set>

#include "platform/dos_file.h"
#include "shared/message_base.h"
#include "shared/message_base_append.h"

namespace tw {

namespace {
constexpr int64_t kMaxIndexSpan = 1 << 20;
}  // namespace

std::vector<uint8_t> MessageTextRecords(const std::vector<std::string>& lines) {
  std::vector<uint8_t> text;
  for (const std::string& line : lines) {
    text.insert(text.end(), line.begin(), line.end());
    text.push_back(kLineEnd);
  }
  // Rounds up to whole records: one byte over a record takes two, an exact multiple gains no
  // padding, and no lines at all give no text records.
  size_t padded = (text.size() + kMessageRecordSize - 1) / kMessageRecordSize * kMessageRecordSize;
  text.resize(padded, ' ');
  return text;
}

std::vector<uint8_t> EncodeMessage(const NewMessage& m) {
  std::vector<uint8_t> text = MessageTextRecords(m.lines);
  size_t blocks = 1 + text.size() / kMessageRecordSize;
  // The block count is stored in one byte and includes the header record, which leaves at most 254
  // records of text; 256 would wrap to 0.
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
  std::set<int32_t> numbers;
  std::vector<std::vector<uint8_t>> encoded;
  encoded.reserve(messages_.size());
  for (const NewMessage& m : messages_) {
    // insert reports false for a number already in the set, so duplicates fail here along with
    // numbers below 1.
    if (m.number < 1 || !numbers.insert(m.number).second) return fail("Bad message number " + std::to_string(m.number));
    encoded.push_back(EncodeMessage(m));
    // Opening truncates the files, so messages that cannot be stored must be found before that,
    // while an existing base is still whole.
    if (encoded.back().empty()) return fail("Message " + std::to_string(m.number) + " too long");
  }
  // The index holds a record for every number in between: keep it to a sane size.
  BaseCounts start;
  if (!numbers.empty()) {
    start.low = *numbers.begin();
    // The set is sorted, so its ends are the lowest and highest numbers whatever the message
    // order. With low 1, a highest number of 1048576 passes and 1048577 is refused.
    if (int64_t{*numbers.rbegin()} - start.low >= kMaxIndexSpan) return fail("Message numbers too far apart");
  }

  const unsigned flags = kOpenReadWrite | kOpenCreate | kOpenTruncate;
  DosFile msgs = DosFile::Open(fs, messageFile, flags);
  // Blank record that holds the header's place, so the first message lands behind it; WriteCounts
  // comes only after every append has succeeded.
  const std::vector<uint8_t> headerRecord(kMessageRecordSize, ' ');
  if (!msgs || msgs.Write(headerRecord.data(), headerRecord.size()) != static_cast<int64_t>(headerRecord.size())) {
    return fail("Cannot write message file");
  }
  DosFile ndx = DosFile::Open(fs, IndexFileName(messageFile), flags);
  if (!ndx) return fail("Cannot write index file");
  MessageBaseAppender appender(msgs, ndx);
  appender.Start(start);
  for (size_t i = 0; i < messages_.size(); ++i) {
    const NewMessage& m = messages_[i];
    // Killed messages are still written with their text; only the flag passed here sets them apart
    // for the appender.
    AppendResult r = appender.Append(m.number, encoded[i], m.activeFlag != kMessageKilled, false);
    if (r == AppendResult::kIndexWriteFailed) return fail("Cannot write index file");
    if (r != AppendResult::kAppended) return fail("Cannot write message file");
  }
  if (!appender.WriteCounts()) return fail("Cannot write message file");
  return Status::Ok();
}

}  // namespace tw
