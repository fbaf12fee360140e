/*
 * Adds messages to the end of a base, keeping the counts and the next free record in memory.
 * Refresh loads both from the file, or Start sets them for a base with only its header record; one
 * of them must come before Append. Append writes the records, then the index entry, then on
 * request the counts.
 */
#include "shared/message_base_append.h"

#include <algorithm>

namespace tw {

namespace {
// Index entries reach at most this far past the low number: an index file
// stays a sane size whatever numbers a damaged base header holds.
constexpr int64_t kMaxIndexSpan = 1 << 24;
}  // namespace

AppendResult MessageBaseAppender::Refresh() {
  uint8_t head[kBaseHeaderSize];
  int64_t size = messages_.Size();
  if (size < static_cast<int64_t>(kMessageRecordSize) ||
      messages_.ReadFullyAt(head, sizeof head, 0) != static_cast<int64_t>(sizeof head)) {
    return AppendResult::kShortFile;
  }
  counts_ = ParseBaseHeader(head);
  // Rounds up so that a trailing partial record is not overwritten: 1000 bytes give 8, and the
  // next message starts at byte 1024.
  uint64_t records = (static_cast<uint64_t>(size) + kMessageRecordSize - 1) / kMessageRecordSize;
  if (records > UINT32_MAX - 256) return AppendResult::kShortFile;
  nextRecord_ = static_cast<uint32_t>(records);
  return AppendResult::kAppended;
}

void MessageBaseAppender::Start(const BaseCounts& counts) {
  counts_ = counts;
  nextRecord_ = 1;
}

int32_t MessageBaseAppender::NextNumber() const {
  return counts_.high < INT32_MAX ? std::max(counts_.high, 0) + 1 : INT32_MAX;
}

AppendResult MessageBaseAppender::Append(int32_t number, std::span<const uint8_t> records, bool active,
                                         bool writeCounts) {
  if (records.empty() || records.size() % kMessageRecordSize != 0) return AppendResult::kBadRecords;
  BaseCounts next = counts_;
  // Without a usable low number, an empty base starts at this message and any other at 1.
  if (next.low <= 0) next.low = next.high <= 0 ? number : 1;
  if (number < 1 || number < next.low || int64_t{number} - next.low >= kMaxIndexSpan) return AppendResult::kBadNumber;
  const uint64_t recordCount = records.size() / kMessageRecordSize;
  if (uint64_t{nextRecord_} + recordCount > UINT32_MAX) return AppendResult::kBadRecords;

  const int64_t at = int64_t{nextRecord_} * kMessageRecordSize;
  if (messages_.WriteAt(records.data(), records.size(), at) != static_cast<int64_t>(records.size())) {
    return AppendResult::kMessageWriteFailed;
  }
  // The entry is written after the records, so a failed message write leaves no entry pointing at
  // them. With low 5, message 8 goes to byte 12.
  auto entry = IndexEntryFor(nextRecord_);
  const int64_t entryAt = (int64_t{number} - next.low) * kIndexRecordSize;
  if (index_.WriteAt(entry.data(), entry.size(), entryAt) != static_cast<int64_t>(entry.size())) {
    return AppendResult::kIndexWriteFailed;
  }
  next.high = std::max(next.high, number);
  if (active) ++next.active;
  // The state changes only after both writes succeed, so an Append after a failure reuses the same
  // record position. A failed counts write comes later and leaves the state advanced.
  counts_ = next;
  nextRecord_ += static_cast<uint32_t>(recordCount);
  if (writeCounts && !WriteCounts()) return AppendResult::kCountsWriteFailed;
  return AppendResult::kAppended;
}

bool MessageBaseAppender::WriteCounts() {
  auto bytes = BaseHeaderBytes(counts_);
  return messages_.WriteAt(bytes.data(), bytes.size(), 0) == static_cast<int64_t>(bytes.size());
}

}  // namespace tw
