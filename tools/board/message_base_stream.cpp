#include "board/message_base_stream.h"

#include <algorithm>

namespace tw {

namespace {
constexpr size_t kFlushSize = 1 << 20;
constexpr int64_t kMaxGap = 1 << 20;
}  // namespace

Failure MessageBaseStream::Fail(const std::string& what) const {
  return Failure{what + ": " + name_ + "\n", kExitFatal};
}

Status MessageBaseStream::Open(const DosFileSystem& fs, std::string_view messageFile) {
  name_ = std::string(messageFile);
  const unsigned flags = kOpenReadWrite | kOpenCreate | kOpenTruncate;
  messages_ = DosFile::Open(fs, messageFile, flags);
  if (!messages_) return Fail("Cannot create message file");
  index_ = DosFile::Open(fs, IndexFileName(messageFile), flags);
  if (!index_) return Fail("Cannot create index file");
  counts_ = BaseCounts{};
  nextNumber_ = 0;
  nextRecord_ = 1;
  messageBuffer_.assign(kMessageRecordSize, ' ');  // the base header, filled in at the end
  indexBuffer_.clear();
  open_ = true;
  return std::nullopt;
}

Status MessageBaseStream::Add(const NewMessage& message, int32_t receivedDate, std::string_view receivedTime) {
  if (!open_) return Fail("Message base not open");
  if (message.number < 1 || message.number < nextNumber_) {
    return Fail("Bad message number " + std::to_string(message.number));
  }
  std::vector<uint8_t> encoded = EncodeMessage(message);
  if (encoded.empty()) return Fail("Message " + std::to_string(message.number) + " too long");
  if (receivedDate != 0) {
    MessageHeader header;
    std::copy_n(encoded.begin(), kMessageRecordSize, header.bytes.begin());
    header.SetReceivedDate(receivedDate);
    header.SetReceivedTime(receivedTime);
    std::copy(header.bytes.begin(), header.bytes.end(), encoded.begin());
  }
  if (counts_.low == 0) counts_.low = nextNumber_ = message.number;
  // Every number skipped costs an index record: keep gaps to a sane size.
  if (int64_t{message.number} - nextNumber_ > kMaxGap) return Fail("Message numbers too far apart");
  for (; nextNumber_ < message.number; ++nextNumber_) indexBuffer_.insert(indexBuffer_.end(), kIndexRecordSize, 0);
  auto entry = IndexEntryFor(nextRecord_);
  indexBuffer_.insert(indexBuffer_.end(), entry.begin(), entry.end());
  ++nextNumber_;
  messageBuffer_.insert(messageBuffer_.end(), encoded.begin(), encoded.end());
  nextRecord_ += static_cast<uint32_t>(encoded.size() / kMessageRecordSize);
  counts_.high = message.number;
  if (message.activeFlag != kMessageKilled) ++counts_.active;
  if (messageBuffer_.size() >= kFlushSize) return Flush();
  return std::nullopt;
}

Status MessageBaseStream::Flush() {
  if (!messageBuffer_.empty() &&
      messages_.Write(messageBuffer_.data(), messageBuffer_.size()) != static_cast<int64_t>(messageBuffer_.size())) {
    return Fail("Cannot write message file");
  }
  if (!indexBuffer_.empty() &&
      index_.Write(indexBuffer_.data(), indexBuffer_.size()) != static_cast<int64_t>(indexBuffer_.size())) {
    return Fail("Cannot write index file");
  }
  messageBuffer_.clear();
  indexBuffer_.clear();
  return std::nullopt;
}

Status MessageBaseStream::Finish() {
  if (!open_) return Fail("Message base not open");
  open_ = false;
  if (Status s = Flush()) return s;
  if (!WriteBaseHeader(messages_, counts_)) return Fail("Cannot write base header");
  messages_.Close();
  index_.Close();
  return std::nullopt;
}

}  // namespace tw
