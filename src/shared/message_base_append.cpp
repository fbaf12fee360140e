/*
 * Adds messages to a base with positioned writes and takes a failed append back. Refresh, or Start
 * for a new base, sets the state that the other methods share: the counts, their stored bytes, the
 * file length and the record for the next message. Append moves the counts and the next record on
 * only after its last write has succeeded, so Undo can restore from the members as they stand.
 * Several appends can follow one Refresh while the lock is held.
 */
#include "shared/message_base_append.h"

#include <algorithm>
#include <vector>

#include "shared/mbf.h"
#include "shared/message_header.h"

namespace tw {

namespace {
// Index entries reach at most this far past the low number: an index file
// stays a sane size whatever numbers a damaged base header holds.
constexpr int64_t kMaxIndexSpan = 1 << 24;
constexpr int64_t kRecord = static_cast<int64_t>(kMessageRecordSize);
}  // namespace

// With low 101 and high 105 the entry is read at index offset 16; a value of 41 names record 40,
// and a block count of 3 puts the end at record 43. A base without messages ends at record 1,
// right after its header record.
std::optional<uint32_t> MessageBaseAppender::LastMessageEnd(int64_t fileSize) {
  if (counts_.high <= 0) return 1;
  const int64_t low = counts_.low <= 0 ? 1 : counts_.low;
  if (counts_.high < low || int64_t{counts_.high} - low >= kMaxIndexSpan) return std::nullopt;
  uint8_t entry[kIndexRecordSize];
  if (index_.ReadFullyAt(entry, sizeof entry, (counts_.high - low) * kIndexRecordSize) !=
      static_cast<int64_t>(sizeof entry)) {
    return std::nullopt;
  }
  const int32_t value = MbfToLong(entry);
  if (value <= 1) return std::nullopt;
  const int64_t record = int64_t{value} - 1;
  MessageHeader h;
  if ((record + 1) * kRecord > fileSize ||
      messages_.ReadFullyAt(h.bytes.data(), h.bytes.size(), record * kRecord) != kRecord) {
    return std::nullopt;
  }
  // A header with another number means the entry points elsewhere, and its block count would say
  // nothing about where the highest message ends.
  if (h.number() != counts_.high || h.blockCount() < 1) return std::nullopt;
  return static_cast<uint32_t>(record + h.blockCount());
}

AppendResult MessageBaseAppender::Refresh() {
  int64_t size = messages_.Size();
  if (size < kRecord || messages_.ReadFullyAt(head_.data(), head_.size(), 0) != static_cast<int64_t>(head_.size())) {
    return AppendResult::kShortFile;
  }
  counts_ = ParseBaseHeader(head_.data());
  // A partial last record counts as a whole one: 1290 bytes give 11 records, so the next message
  // starts on a record boundary past them.
  uint64_t records = (static_cast<uint64_t>(size) + kRecord - 1) / kRecord;
  if (records > UINT32_MAX - 256) return AppendResult::kShortFile;
  length_ = size;
  nextRecord_ = static_cast<uint32_t>(records);
  cutLeftovers_ = false;
  stray_.reset();

  const std::optional<uint32_t> end = LastMessageEnd(size);
  if (!end) {
    stray_ = nextRecord_;
    return AppendResult::kAppended;
  }
  const int64_t endAt = int64_t{*end} * kRecord;
  if (size == endAt) return AppendResult::kAppended;
  if (size < endAt) {
    stray_ = *end;  // the last message runs past the file
    return AppendResult::kAppended;
  }
  // With the end at record 43 (byte 5504) and a size of 5600, the 96 bytes left over are less than
  // a record and can be cut.
  bool ours = size - endAt < kRecord;
  if (!ours) {
    MessageHeader next;
    // At INT32_MAX NextNumber() stops rising and equals the high number itself, so a match would
    // prove nothing.
    ours = messages_.ReadFullyAt(next.bytes.data(), next.bytes.size(), endAt) == kRecord &&
           counts_.high < INT32_MAX && next.number() == NextNumber();
  }
  if (ours) {
    // Only noted here: the cut waits for Append, so Refresh itself writes nothing.
    nextRecord_ = *end;
    cutLeftovers_ = true;
  } else {
    stray_ = *end;
  }
  return AppendResult::kAppended;
}

void MessageBaseAppender::Start(const BaseCounts& counts) {
  counts_ = counts;
  head_ = BaseHeaderBytes(counts);
  nextRecord_ = 1;
  // An undo of the first append then leaves the header record in place.
  length_ = kRecord;
  cutLeftovers_ = false;
  stray_.reset();
}

// A negative high number counts as 0, so the first message gets 1.
int32_t MessageBaseAppender::NextNumber() const {
  return counts_.high < INT32_MAX ? std::max(counts_.high, 0) + 1 : INT32_MAX;
}

// A negative indexSize means the index was not touched, and an empty oldEntry that the new entry
// began at or past its end. A failed step does not stop the later ones, so as much as possible is
// put back; the steps run in the reverse of Append's order.
bool MessageBaseAppender::Undo(int64_t indexSize, std::span<const uint8_t> oldEntry, int64_t entryAt,
                               bool countsWritten) {
  bool whole = true;
  if (countsWritten) {
    whole &= messages_.WriteAt(head_.data(), head_.size(), 0) == static_cast<int64_t>(head_.size());
  }
  if (indexSize >= 0) {
    if (!oldEntry.empty()) {
      whole &= index_.WriteAt(oldEntry.data(), oldEntry.size(), entryAt) == static_cast<int64_t>(oldEntry.size());
    }
    const int64_t now = index_.Size();
    if (now < 0 || (now > indexSize && !index_.Truncate(indexSize))) whole = false;
  }
  const int64_t now = messages_.Size();
  if (now < 0 || (now > length_ && !messages_.Truncate(length_))) whole = false;
  return whole;
}

AppendResult MessageBaseAppender::Append(int32_t number, std::span<const uint8_t> records, bool active,
                                         bool writeCounts) {
  if (records.empty() || records.size() % kMessageRecordSize != 0) return AppendResult::kBadRecords;
  BaseCounts next = counts_;
  // In an empty base, message 500 makes the low number 500 and takes index record 0.
  if (next.low <= 0) next.low = next.high <= 0 ? number : 1;
  if (number < 1 || number < next.low || int64_t{number} - next.low >= kMaxIndexSpan) return AppendResult::kBadNumber;
  const uint64_t recordCount = records.size() / kMessageRecordSize;
  if (uint64_t{nextRecord_} + recordCount > UINT32_MAX) return AppendResult::kBadRecords;

  const int64_t at = int64_t{nextRecord_} * kRecord;
  if (cutLeftovers_) {
    // What lies there is an append that never got counted: it goes first.
    if (!messages_.Truncate(at)) return Undo(-1, {}, 0, false) ? AppendResult::kMessageWriteFailed
                                                               : AppendResult::kRestoreFailed;
    // An undo from here on goes back to the cut length; the leftovers are not restored.
    length_ = at;
    cutLeftovers_ = false;
  }
  if (messages_.WriteAt(records.data(), records.size(), at) != static_cast<int64_t>(records.size())) {
    return Undo(-1, {}, 0, false) ? AppendResult::kMessageWriteFailed : AppendResult::kRestoreFailed;
  }
  auto entry = IndexEntryFor(nextRecord_);
  const int64_t entryAt = (int64_t{number} - next.low) * kIndexRecordSize;
  const int64_t indexSize = index_.Size();
  std::vector<uint8_t> oldEntry;
  if (indexSize > entryAt) {
    // An index ending inside this entry, such as 18 bytes with the entry at 16, has only 2 bytes
    // to save; Undo writes them back and cuts the file to 18 again.
    oldEntry.resize(static_cast<size_t>(std::min<int64_t>(indexSize - entryAt, kIndexRecordSize)));
    if (index_.ReadFullyAt(oldEntry.data(), oldEntry.size(), entryAt) != static_cast<int64_t>(oldEntry.size())) {
      return Undo(-1, {}, 0, false) ? AppendResult::kIndexWriteFailed : AppendResult::kRestoreFailed;
    }
  }
  if (indexSize < 0 || index_.WriteAt(entry.data(), entry.size(), entryAt) != static_cast<int64_t>(entry.size())) {
    return Undo(indexSize, oldEntry, entryAt, false) ? AppendResult::kIndexWriteFailed : AppendResult::kRestoreFailed;
  }
  // A number filled in below the high number must not lower it.
  next.high = std::max(next.high, number);
  if (active) ++next.active;
  if (writeCounts) {
    auto bytes = BaseHeaderBytes(next);
    if (messages_.WriteAt(bytes.data(), bytes.size(), 0) != static_cast<int64_t>(bytes.size())) {
      // Undo is told the counts were written, since a failed write may have stored part of them.
      return Undo(indexSize, oldEntry, entryAt, true) ? AppendResult::kCountsWriteFailed
                                                      : AppendResult::kRestoreFailed;
    }
    head_ = bytes;
  }
  counts_ = next;
  nextRecord_ += static_cast<uint32_t>(recordCount);
  length_ = at + static_cast<int64_t>(records.size());
  return AppendResult::kAppended;
}

// On failure head_ keeps the earlier bytes and counts_ is unchanged, so the call can be repeated.
bool MessageBaseAppender::WriteCounts() {
  auto bytes = BaseHeaderBytes(counts_);
  if (messages_.WriteAt(bytes.data(), bytes.size(), 0) != static_cast<int64_t>(bytes.size())) return false;
  head_ = bytes;
  return true;
}

}  // namespace tw
