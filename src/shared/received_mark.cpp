/*
 * Remembers which message a mark is meant for and later applies a batch of marks to one message
 * file. MarkReceived takes the base lock once for the whole batch, reads each header afresh, lets
 * ApplyMark decide and change it in memory, then writes the changed bytes back. A mark that no
 * longer fits is counted as skipped and the rest go on.
 */
#include "shared/received_mark.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_file.h"
#include "shared/message_base_lock.h"

namespace tw {

namespace {

// The bytes marking changes: the status, and the received date and time,
// which lie side by side.
constexpr size_t kReceivedFrom = msghdr::kReceivedDate;
// 52 + 5 - 48 = 9: four bytes of date and five of time, so one write covers both.
constexpr size_t kReceivedSize = msghdr::kReceivedTime + msghdr::kTimeSize - msghdr::kReceivedDate;
static_assert(kReceivedSize == 9);

}  // namespace

ReceivedMark ReceivedMark::Of(const MessageHeader& header, uint32_t headerRecord) {
  ReceivedMark m;
  m.headerRecord = headerRecord;
  m.number = header.number();
  std::copy_n(header.bytes.begin() + msghdr::kTo, msghdr::kNameSize, m.addressee.begin());
  return m;
}

bool ApplyMark(MessageHeader& header, const ReceivedMark& mark, int32_t yymmdd, std::string_view time) {
  if (header.number() != mark.number) return false;
  // Compares the raw 25 bytes, padding included, just as Of() copied them.
  if (!std::equal(mark.addressee.begin(), mark.addressee.end(), header.bytes.begin() + msghdr::kTo)) return false;
  // Already received (or a status marking has no received form for).
  if (ReceivedForm(header.status()) == header.status()) return false;
  header.SetStatus(ReceivedForm(header.status()));
  header.SetReceivedDate(yymmdd);
  header.SetReceivedTime(time);
  return true;
}

MarkingResult MarkReceived(const DosFileSystem& fs, std::string_view messageFile, std::span<const ReceivedMark> marks,
                           const HostConfig& host, Clock& clock, int32_t yymmdd, std::string_view time) {
  MarkingResult result;
  if (marks.empty()) return result;
  DosFile file = OpenMessageFileForUpdate(fs, messageFile);
  if (!file) {
    result.unopened = true;
    result.skipped = static_cast<int>(marks.size());
    return result;
  }
  // Declared after file, so on an early return the guard is destroyed before the file whose
  // descriptor it uses.
  RecordLockGuard lock = LockMessageBase(file, host, clock);
  if (!lock) {
    result.lockFailure = lock.failure();
    result.skipped = static_cast<int>(marks.size());
    return result;
  }
  for (const ReceivedMark& mark : marks) {
    MessageHeader header;
    const int64_t at = int64_t{mark.headerRecord} * kMessageRecordSize;
    // Record 0 is the base header, never a message. A header past the end or cut short by it
    // counts as skipped.
    bool read = mark.headerRecord >= 1 &&
                file.ReadFullyAt(header.bytes.data(), header.bytes.size(), at) == int64_t{kMessageRecordSize};
    if (!read || !ApplyMark(header, mark, yymmdd, time)) {
      ++result.skipped;
      continue;
    }
    // Positioned writes of the changed bytes only, before the unlock.
    bool ok =
        file.WriteAt(header.bytes.data() + msghdr::kStatus, 1, at + msghdr::kStatus) == 1 &&
        file.WriteAt(header.bytes.data() + kReceivedFrom, kReceivedSize, at + kReceivedFrom) == int64_t{kReceivedSize};
    if (ok) {
      ++result.marked;
    } else {
      result.writeFailed = true;
      ++result.skipped;
    }
  }
  // Unlocked explicitly because a destructor could not return the failure to the caller.
  result.unlockFailure = lock.Unlock();
  return result;
}

}  // namespace tw
