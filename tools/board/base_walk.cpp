/*
 * Checks a message base by stepping from header to header and comparing the result with its index.
 * The index first gives the set of placed records and the end of the counted messages; the walk
 * then runs from record 1 to that end, collecting messages and problems. A break in the walk stops
 * it, while a repeated number is noted and passed. The overload for memory only wraps the bytes in
 * a reader.
 */
#include "board/base_walk.h"

#include <algorithm>
#include <set>

#include "shared/mbf.h"
#include "shared/message_header.h"

namespace tw {

namespace {

constexpr size_t kRecord = kMessageRecordSize;

}  // namespace

BaseWalk WalkMessageBase(std::span<const uint8_t> file, std::span<const uint8_t> index) {
  return WalkMessageBase(
      file.size(),
      [file](uint64_t record, MessageHeader& into) {
        // Only whole records are read: with 300 bytes, records 0 and 1 can be read and record 2
        // cannot.
        if ((record + 1) * kRecord > file.size()) return false;
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(record * kRecord), kRecord, into.bytes.begin());
        return true;
      },
      index);
}

BaseWalk WalkMessageBase(uint64_t fileSize, const RecordReader& read, std::span<const uint8_t> index) {
  BaseWalk w;
  MessageHeader head;
  if (!read(0, head)) {
    w.problems.push_back("shorter than its header record");
    return w;
  }
  auto HeaderAt = [&read](uint64_t record) {
    MessageHeader h;
    // A failed read gives a block count of 0, which the walk rejects as no header.
    if (!read(record, h)) h.bytes.fill(0);
    return h;
  };
  const BaseCounts counts = ParseBaseHeader(head.bytes.data());
  const uint64_t wholeRecords = fileSize / kRecord;
  // Rounded up, unlike wholeRecords, so a partial record at the end counts as leftover.
  const uint64_t records = (fileSize + kRecord - 1) / kRecord;

  // The index places the counted messages; the walk must end where the last of them ends.
  std::set<uint64_t> placed;
  uint64_t end = 1;
  if (counts.high > 0) {
    const int64_t low = counts.low <= 0 ? 1 : counts.low;
    for (int64_t n = low; n <= counts.high; ++n) {
      const size_t at = static_cast<size_t>(n - low) * kIndexRecordSize;
      if (at + kIndexRecordSize > index.size()) break;
      const int32_t value = MbfToLong(index.data() + at);
      // Values count from 1: 0 means no message and 1 would be the base header.
      if (value <= 1 || static_cast<uint64_t>(value - 1) >= wholeRecords) continue;
      const uint64_t record = static_cast<uint64_t>(value - 1);
      placed.insert(record);
      end = std::max<uint64_t>(end, record + std::max<uint8_t>(HeaderAt(record).blockCount(), 1));
    }
  }
  w.countedEnd = static_cast<uint32_t>(std::min<uint64_t>(end, UINT32_MAX));

  std::set<int32_t> seen;
  uint64_t r = 1;
  while (r < end) {
    auto problem = [&](const std::string& what) {
      w.problems.push_back("the walk goes out of step at record " + std::to_string(r) + ": " + what);
    };
    if (r >= wholeRecords) {
      problem("the file ends in the middle of a message");
      break;
    }
    const MessageHeader h = HeaderAt(r);
    const int32_t n = h.number();
    // A block count of 0 must stop the walk here, or r would never advance.
    if (h.blockCount() < 1 || n < 1 || n > counts.high) {
      problem("no message header there (number " + std::to_string(n) + ", " + std::to_string(h.blockCount()) +
              " blocks)");
      break;
    }
    if (r + h.blockCount() > wholeRecords) {
      problem("message " + std::to_string(n) + " runs past the end of the file");
      break;
    }
    if (!seen.insert(n).second) {
      w.problems.push_back("message " + std::to_string(n) + " met a second time, at record " + std::to_string(r));
    }
    w.messages.push_back({static_cast<uint32_t>(r), n, h.blockCount()});
    placed.erase(r);
    r += h.blockCount();
  }
  // r passes end only after a message was stored, so back() has an element.
  if (r > end && w.ok()) {
    w.problems.push_back("the walk goes out of step at record " + std::to_string(end) +
                         ": the last message the index places ends inside message " +
                         std::to_string(w.messages.back().number));
  }
  for (uint64_t record : placed) {
    if (record < end && w.ok()) {
      w.problems.push_back("the index names record " + std::to_string(record) + ", which the walk does not meet");
    }
  }
  w.leftoverRecords = records > end ? records - end : 0;
  return w;
}

}  // namespace tw
