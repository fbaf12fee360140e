// A message base from random bytes, split into the message file and its index,
// scanned the way a packet scan walks it: from a fuzzed last-read pointer up to
// the high number or the end of the index, reading headers and texts and
// marking some messages received. Every header and text record handed out must
// be the bytes the file holds at that record (after the marks written so far),
// and at the end the file must hold exactly the marks.
//
// Input: u8 files (1: no message file, 2: no index, 3: neither, else both), u8
// bit 0 shaped, u16 shaped low number, u8 shaped span, u8 bit 0 small pointer,
// u32 pointer, u32 messages to mark (bit n: the n-th message read), u16 text
// buffer size, u32 received date, 5 bytes received time, u16 index length,
// the index, then the message file.

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "shared/mbf.h"
#include "shared/message_base.h"
#include "shared/received_mark.h"

namespace {

using tw::kMessageRecordSize;
using tw::MessageHeader;
using tw::NextMessage;

constexpr char kBase[] = "MSGS";
constexpr char kIndex[] = "MSGS.NDX";
constexpr int kMaxSteps = 4096;     // index records walked per input
constexpr int kMaxTextReads = 200;  // messages whose text is read
constexpr size_t kMaxTextRoom = 5;  // records of the bounded text buffer

struct Shadow {
  std::vector<uint8_t> bytes;  // the message file as it should be
  uint64_t Records() const { return bytes.size() / kMessageRecordSize; }
  const uint8_t* Record(uint64_t n) const { return bytes.data() + n * kMessageRecordSize; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::fuzz::ScratchBoard& board = tw::fuzz::ScratchBoard::Get();
  tw::fuzz::Input in(data, size);

  const uint8_t files = in.U8();
  const bool noMessageFile = files == 1 || files == 3;
  const bool noIndexFile = files == 2 || files == 3;
  // Shaped inputs get a base header and index entries that point into the file,
  // so that random bytes reach the headers at all.
  const bool shaped = in.Bool();
  const int32_t shapedLow = in.U16() % 303 - 2;
  const int32_t shapedSpan = in.U8() % 7 - 3;
  const bool smallPointer = in.Bool();
  const uint32_t rawPointer = in.U32();
  const int32_t pointer = smallPointer ? static_cast<int32_t>(rawPointer % 404) - 3 : static_cast<int32_t>(rawPointer);
  const uint32_t markMask = in.U32();
  const uint16_t roomBits = in.U16();
  const size_t textRoom = (roomBits % (kMaxTextRoom + 1)) * kMessageRecordSize + (roomBits >> 8) % kMessageRecordSize;
  const int32_t receivedDate = in.I32();
  const std::string receivedTime = in.Bytes(5);
  const std::string indexText = in.Bytes(in.U16());
  std::vector<uint8_t> indexBytes(indexText.begin(), indexText.end());
  const std::string messageText = in.Rest();
  Shadow shadow{std::vector<uint8_t>(messageText.begin(), messageText.end())};

  if (shaped) {
    const uint64_t records = shadow.Records();
    std::vector<uint8_t> entries;
    for (uint8_t b : indexBytes) {
      auto mbf = tw::LongToMbf(static_cast<int32_t>(b % (records + 2)));  // one past the end too
      entries.insert(entries.end(), mbf.begin(), mbf.end());
    }
    indexBytes = std::move(entries);
    if (shadow.bytes.size() >= tw::kBaseHeaderSize) {
      int32_t count = static_cast<int32_t>(indexBytes.size() / tw::kIndexRecordSize);
      auto head = tw::BaseHeaderBytes({shapedLow + count - 1 + shapedSpan, shapedLow, count});
      std::copy(head.begin(), head.end(), shadow.bytes.begin());
    }
  }
  board.Remove(kBase);
  board.Remove(kIndex);
  if (!noMessageFile) board.Write(kBase, shadow.bytes.data(), shadow.bytes.size());
  if (!noIndexFile) board.Write(kIndex, indexBytes.data(), indexBytes.size());
  const tw::DosFileSystem& fs = board.fs();

  std::optional<tw::BaseCounts> counts = tw::ReadBaseHeader(fs, kBase);
  if (noMessageFile || shadow.bytes.size() < tw::kBaseHeaderSize) {
    TW_FUZZ_CHECK(!counts);
    tw::RecordFileTable table;
    tw::MessageBaseReader reader = tw::OpenMessageBase(table, fs, kBase);
    TW_FUZZ_CHECK(reader.messages.IsOpen() == !noMessageFile && reader.index.IsOpen() == !noIndexFile);
    TW_FUZZ_CHECK(tw::ReadNextMessageHeader(reader).kind != NextMessage::kMessage || !noMessageFile);
    tw::CloseMessageBase(reader);
    TW_FUZZ_CHECK(table.OpenCount() == 0);
    return 0;
  }
  TW_FUZZ_CHECK(counts);
  const tw::BaseCounts want = tw::ParseBaseHeader(shadow.bytes.data());
  TW_FUZZ_CHECK(counts->high == want.high && counts->low == want.low && counts->active == want.active);

  // Where the scan starts.
  const tw::ScanStart start = tw::StartScan(*counts, pointer);
  TW_FUZZ_CHECK(start.pointer <= std::max(counts->high, counts->low == INT32_MIN ? INT32_MIN : counts->low - 1));
  if (start.pointer < counts->low) {
    TW_FUZZ_CHECK(start.indexRecord == 0);
  } else {
    TW_FUZZ_CHECK(start.indexRecord == std::min<int64_t>(int64_t{start.pointer} - counts->low + 1, UINT32_MAX));
  }
  TW_FUZZ_CHECK(tw::IndexPositionAfter(pointer, counts->low) ==
                (pointer < counts->low ? 0 : std::min<int64_t>(int64_t{pointer} - counts->low + 1, UINT32_MAX)));

  tw::RecordFileTable table;
  tw::MessageBaseReader reader = tw::OpenMessageBase(table, fs, kBase);
  TW_FUZZ_CHECK(reader.messages.IsOpen() && reader.index.IsOpen() == !noIndexFile);
  if (!reader.IsOpen()) {
    tw::CloseMessageBase(reader);
    TW_FUZZ_CHECK(table.OpenCount() == 0);
    return 0;
  }
  TW_FUZZ_CHECK(table.OpenCount() == 2);

  const uint64_t indexRecords = indexBytes.size() / tw::kIndexRecordSize;
  tw::SeekRecord(reader.index, start.indexRecord);
  uint64_t indexAt = start.indexRecord;
  int64_t p = start.pointer;  // 64 bits: a high number of INT32_MAX must not wrap the loop
  int messages = 0;
  std::vector<uint8_t> room(textRoom);
  for (int step = 0; step < kMaxSteps; ++step) {
    if (++p > counts->high) break;
    tw::NextMessageResult next = tw::ReadNextMessageHeader(reader);
    if (next.kind == NextMessage::kEndOfIndex) {
      TW_FUZZ_CHECK(indexAt >= indexRecords);
      break;
    }
    TW_FUZZ_CHECK(indexAt < indexRecords);
    const int32_t value = tw::MbfToLong(&indexBytes[indexAt * tw::kIndexRecordSize]);
    ++indexAt;
    TW_FUZZ_CHECK(next.indexValue == value);
    const uint64_t records = shadow.Records();
    TW_FUZZ_CHECK(reader.messages.RecordsInFile() == records);
    if (next.kind == NextMessage::kNoMessage) {
      TW_FUZZ_CHECK(value <= 1 || uint64_t(value) - 1 >= records);
      continue;
    }
    TW_FUZZ_CHECK(value > 1 && next.headerRecord == uint32_t(value) - 1 && next.headerRecord < records);
    TW_FUZZ_CHECK(std::memcmp(next.header.bytes.data(), shadow.Record(next.headerRecord), kMessageRecordSize) == 0);

    MessageHeader& header = next.header;
    if (tw::LooksLikeMessageHeader(header, static_cast<int32_t>(p), next.headerRecord, records)) {
      TW_FUZZ_CHECK(header.number() == p && header.blockCount() >= 1 &&
                    uint64_t{next.headerRecord} + header.blockCount() <= records);
    }

    if (messages < kMaxTextReads) {
      // The text records that follow, as far as the file has them.
      const uint64_t wanted = header.blockCount() > 0 ? header.blockCount() - 1u : 0;
      const uint64_t there = std::min<uint64_t>(wanted, records - next.headerRecord - 1);
      if (messages % 2 == 0) {
        uint64_t seen = 0;
        uint32_t got = tw::ReadMessageText(reader, header, [&](const uint8_t* record) {
          TW_FUZZ_CHECK(seen < there);
          TW_FUZZ_CHECK(std::memcmp(record, shadow.Record(next.headerRecord + 1 + seen), kMessageRecordSize) == 0);
          ++seen;
        });
        TW_FUZZ_CHECK(got == seen && seen == there);
      } else {
        std::fill(room.begin(), room.end(), 0xEE);
        uint32_t got = tw::ReadMessageText(reader, header, std::span<uint8_t>(room));
        TW_FUZZ_CHECK(got == there);
        const size_t copied = std::min<size_t>(got, room.size() / kMessageRecordSize);
        for (size_t i = 0; i < copied; ++i) {
          TW_FUZZ_CHECK(std::memcmp(&room[i * kMessageRecordSize], shadow.Record(next.headerRecord + 1 + i),
                                    kMessageRecordSize) == 0);
        }
        TW_FUZZ_CHECK(std::all_of(room.begin() + static_cast<std::ptrdiff_t>(copied * kMessageRecordSize), room.end(),
                                  [](uint8_t b) { return b == 0xEE; }));
      }
    }

    if (messages < 32 && (markMask >> messages) & 1) {
      // Marking the header as delivery would: only the status and the
      // received date and time may change, and only once.
      const tw::ReceivedMark mark = tw::ReceivedMark::Of(header, next.headerRecord);
      tw::MessageHeader marked = header;
      const bool applied = tw::ApplyMark(marked, mark, receivedDate, receivedTime);
      TW_FUZZ_CHECK(applied == (tw::ReceivedForm(header.status()) != header.status()));
      for (size_t i = 0; i < kMessageRecordSize; ++i) {
        if (i != tw::msghdr::kStatus && (i < tw::msghdr::kReceivedDate || i >= tw::msghdr::kUnused57))
          TW_FUZZ_CHECK(marked.bytes[i] == header.bytes[i]);
      }
      if (applied) {
        TW_FUZZ_CHECK(marked.status() == tw::ReceivedForm(header.status()));
        TW_FUZZ_CHECK(marked.receivedDate() == tw::MbfToLong(tw::LongToMbf(receivedDate).data()));
        TW_FUZZ_CHECK(!tw::ApplyMark(marked, mark, receivedDate, receivedTime));
      }
    }
    ++messages;
  }

  tw::CloseMessageBase(reader);
  TW_FUZZ_CHECK(table.OpenCount() == 0 && !reader.messages.writeFailed());
  const std::string after = board.Read(kBase);
  TW_FUZZ_CHECK(after.size() == shadow.bytes.size());
  TW_FUZZ_CHECK(std::memcmp(after.data(), shadow.bytes.data(), after.size()) == 0);
  return 0;
}
