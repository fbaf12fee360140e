/*
 * Streams messages to disk one at a time through a state that lasts from Open to Finish. Open
 * creates both files, reserves the header record and sets up the appender; Add checks the number,
 * encodes and appends; Finish writes the counts and closes. The appender pointer doubles as the
 * open flag, so Add and Finish refuse to run without it.
 */
#include "board/message_base_stream.h"

#include <algorithm>
#include <vector>

namespace tw {

namespace {
constexpr int64_t kMaxGap = 1 << 20;
}  // namespace

Failure MessageBaseStream::Fail(const std::string& what) const {
  return Failure{what + ": " + name_ + "\n", kExitFatal};
}

Status MessageBaseStream::Open(const DosFileSystem& fs, std::string_view messageFile) {
  name_ = std::string(messageFile);
  // Dropped first, so an Open that fails below leaves Add and Finish refusing.
  appender_.reset();
  const unsigned flags = kOpenReadWrite | kOpenCreate | kOpenTruncate;
  messages_ = DosFile::Open(fs, messageFile, flags);
  if (!messages_) return Fail("Cannot create message file");
  index_ = DosFile::Open(fs, IndexFileName(messageFile), flags);
  if (!index_) return Fail("Cannot create index file");
  // The base header record, its counts filled in at the end.
  const std::vector<uint8_t> headerRecord(kMessageRecordSize, ' ');
  if (messages_.Write(headerRecord.data(), headerRecord.size()) != static_cast<int64_t>(headerRecord.size())) {
    return Fail("Cannot write message file");
  }
  counts_ = BaseCounts{};
  nextNumber_ = 0;
  appender_ = std::make_unique<MessageBaseAppender>(messages_, index_);
  appender_->Start(counts_);
  return Status::Ok();
}

Status MessageBaseStream::Add(const NewMessage& message, int32_t receivedDate, std::string_view receivedTime) {
  if (!appender_) return Fail("Message base not open");
  if (message.number < 1 || message.number < nextNumber_) {
    return Fail("Bad message number " + std::to_string(message.number));
  }
  // Every number skipped costs an index record: keep gaps to a sane size.
  if (nextNumber_ != 0 && int64_t{message.number} - nextNumber_ > kMaxGap) {
    return Fail("Message numbers too far apart");
  }
  std::vector<uint8_t> encoded = EncodeMessage(message);
  if (encoded.empty()) return Fail("Message " + std::to_string(message.number) + " too long");
  // EncodeMessage sets no receipt fields, so they are patched into the header record in place; the
  // text records behind it stay as they are.
  if (receivedDate != 0) {
    MessageHeader header;
    std::copy_n(encoded.begin(), kMessageRecordSize, header.bytes.begin());
    header.SetReceivedDate(receivedDate);
    header.SetReceivedTime(receivedTime);
    std::copy(header.bytes.begin(), header.bytes.end(), encoded.begin());
  }
  switch (appender_->Append(message.number, encoded, message.activeFlag != kMessageKilled, false)) {
    case AppendResult::kAppended:
      break;
    case AppendResult::kIndexWriteFailed:
      return Fail("Cannot write index file");
    default:
      return Fail("Cannot write message file");
  }
  // Reached only after a successful append, so a refused message changes neither the counts nor
  // the lowest number allowed next.
  counts_ = appender_->counts();
  nextNumber_ = message.number + 1;
  return Status::Ok();
}

Status MessageBaseStream::Finish() {
  if (!appender_) return Fail("Message base not open");
  // The result is held back so that both files are closed even when the header cannot be written.
  bool written = appender_->WriteCounts();
  appender_.reset();
  messages_.Close();
  index_.Close();
  if (!written) return Fail("Cannot write base header");
  return Status::Ok();
}

}  // namespace tw
