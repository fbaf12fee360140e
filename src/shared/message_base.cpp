/*
 * Converts the stored counts and index entries of a message base to numbers and back, and walks a
 * base message by message. A scan takes the counts from ReadBaseHeader, the starting index record
 * from StartScan, and then calls ReadNextMessageHeader until the index ends. The reader's two
 * files carry the position between calls: the text functions get no record number and rely on the
 * message file standing right after the header just read. Leaving a text unread does no harm,
 * since the next header is sought by its own record number.
 */
#include "shared/message_base.h"

#include <algorithm>
#include <cstring>

#include "shared/mbf.h"

namespace tw {

BaseCounts ParseBaseHeader(const uint8_t* p) {
  return BaseCounts{MbfToLong(p + kBaseHighOffset), MbfToLong(p + kBaseLowOffset), MbfToLong(p + kBaseActiveOffset)};
}

std::array<uint8_t, kBaseHeaderSize> BaseHeaderBytes(const BaseCounts& counts) {
  std::array<uint8_t, kBaseHeaderSize> out{};
  auto put = [&](size_t offset, int32_t v) {
    auto m = LongToMbf(v);
    std::copy(m.begin(), m.end(), out.begin() + static_cast<std::ptrdiff_t>(offset));
  };
  put(kBaseHighOffset, counts.high);
  put(kBaseLowOffset, counts.low);
  put(kBaseActiveOffset, counts.active);
  return out;
}

std::optional<BaseCounts> ReadBaseHeader(const DosFileSystem& fs, std::string_view messageFile) {
  DosFile f = DosFile::Open(fs, messageFile, kOpenReadWrite | kOpenReadOnlyFallback);
  if (!f) return std::nullopt;
  uint8_t head[kBaseHeaderSize];
  if (f.ReadFully(head, sizeof head) != static_cast<int64_t>(sizeof head)) return std::nullopt;
  return ParseBaseHeader(head);
}

std::optional<BaseCounts> ReadBaseHeader(RecordFile& messageFile) {
  // A small base is read whole with its header, in one read: its messages
  // are then read from the buffer (on a board of many small conferences a
  // read of its own for the header is a good part of the cost).
  const int64_t size = messageFile.SizeAtOpen();
  // A file of 12 to 127 bytes has its counts but no whole record, so it takes the plain read
  // further down.
  if (size >= static_cast<int64_t>(kMessageRecordSize) && size <= static_cast<int64_t>(kSmallBaseBytes)) {
    SeekRecord(messageFile, 0);
    uint32_t got = 0;
    const uint8_t* first = ReadRecords(messageFile, 1, got);
    // A failed record read is not final: the 12 bytes are then tried on their own.
    if (got == 1) return ParseBaseHeader(first);
  }
  uint8_t head[kBaseHeaderSize];
  if (ReadFileBytesAt(messageFile, head, sizeof head, 0) != static_cast<int64_t>(sizeof head)) return std::nullopt;
  return ParseBaseHeader(head);
}

std::string IndexFileName(std::string_view messageFile) { return std::string(messageFile) + ".NDX"; }

// Entries are 1-based, so a header at record 5 is stored as 6 and ReadNextMessageHeader takes the
// 1 off again. The sum is made in 64 bits so that the highest record number cannot wrap to 0.
std::array<uint8_t, kIndexRecordSize> IndexEntryFor(uint32_t headerRecord) {
  return LongToMbf(static_cast<int32_t>(std::min<uint64_t>(uint64_t{headerRecord} + 1, INT32_MAX)));
}

// With low 101 and p 105 the result is 5, the entry of message 106. The widest distance, INT32_MAX
// from INT32_MIN, comes to 2^32 and is held at UINT32_MAX.
uint32_t IndexPositionAfter(int32_t p, int32_t low) {
  if (p < low) return 0;
  return static_cast<uint32_t>(std::min<int64_t>(int64_t{p} - low + 1, UINT32_MAX));
}

// With low 101 and high 120, a pointer of 200 becomes 120 and index record 20, just past the last
// entry; a pointer of 50 becomes 100 and index record 0.
ScanStart StartScan(const BaseCounts& counts, int32_t pointer) {
  ScanStart s;
  s.pointer = std::min(pointer, counts.high);
  if (s.pointer < counts.low) {
    // INT32_MIN has no number below it, and subtracting 1 would overflow.
    s.pointer = counts.low == INT32_MIN ? counts.low : counts.low - 1;
    s.indexRecord = 0;
  } else {
    s.indexRecord = IndexPositionAfter(s.pointer, counts.low);
  }
  return s;
}

MessageBaseReader OpenMessageBase(RecordFileTable& table, const DosFileSystem& fs, std::string_view messageFile) {
  MessageBaseReader r;
  r.messages = OpenMessageFile(table, fs, messageFile);
  r.index = OpenMessageIndex(table, fs, messageFile);
  return r;
}

RecordFile OpenMessageFile(RecordFileTable& table, const DosFileSystem& fs, std::string_view messageFile) {
  return OpenRecordFile(table, fs, messageFile, kMessageBufferRecords, kMessageRecordSize);
}

RecordFile OpenMessageIndex(RecordFileTable& table, const DosFileSystem& fs, std::string_view messageFile) {
  return OpenRecordFile(table, fs, IndexFileName(messageFile), kIndexBufferRecords, kIndexRecordSize);
}

void CloseMessageBase(MessageBaseReader& reader) {
  CloseRecordFile(reader.index);
  CloseRecordFile(reader.messages);
}

NextMessageResult ReadNextMessageHeader(MessageBaseReader& reader) {
  NextMessageResult r;
  uint8_t entry[kIndexRecordSize];
  if (ReadRecord(reader.index, entry) != 0) return r;
  r.kind = NextMessage::kNoMessage;
  r.indexValue = MbfToLong(entry);
  // Entry 1 would name record 0, the base header. Turning away everything up to 1 also keeps the
  // subtraction and the unsigned cast from wrapping.
  if (r.indexValue <= 1) return r;
  uint32_t record = static_cast<uint32_t>(r.indexValue - 1);
  // An entry beyond the file is as good as none: seeking there would only end the file.
  if (!reader.messages.HoldsRecords(uint64_t{record} + 1)) return r;
  SeekRecord(reader.messages, record);
  if (ReadRecord(reader.messages, r.header.bytes.data()) != 0) return r;
  r.kind = NextMessage::kMessage;
  r.headerRecord = record;
  return r;
}

uint32_t ReadMessageText(MessageBaseReader& reader, const MessageHeader& header,
                         const std::function<void(const uint8_t* record)>& eachRecord) {
  // The block count includes the header record: 4 blocks are 3 text records. A count of 0 is taken
  // as no text, as subtracting 1 would wrap.
  uint32_t wanted = header.blockCount() > 0 ? header.blockCount() - 1u : 0u;
  uint8_t record[kMessageRecordSize];
  uint32_t read = 0;
  while (read < wanted && ReadRecord(reader.messages, record) == 0) {
    eachRecord(record);
    ++read;
  }
  return read;
}

uint32_t CopyMessageText(MessageBaseReader& reader, const MessageHeader& header, RecordFile& out) {
  if (out.recordSize() != kMessageRecordSize) return 0;
  uint32_t wanted = header.blockCount() > 0 ? header.blockCount() - 1u : 0u;
  uint32_t copied = 0;
  while (copied < wanted) {
    uint32_t got = 0;
    // One call may yield fewer records than asked for, so the loop asks for the remainder until it
    // has all or gets none.
    const uint8_t* run = ReadRecords(reader.messages, wanted - copied, got);
    if (got == 0) break;
    WriteRecords(out, run, got);
    copied += got;
  }
  return copied;
}

// An out of 300 bytes has room for 2 records; with a block count of 5 it gets those 2 and the
// result is still 4. Compare the result with the room to notice a cut text.
uint32_t ReadMessageText(MessageBaseReader& reader, const MessageHeader& header, std::span<uint8_t> out) {
  size_t room = out.size() / kMessageRecordSize;
  size_t copied = 0;
  return ReadMessageText(reader, header, [&](const uint8_t* record) {
    if (copied < room) std::memcpy(out.data() + copied++ * kMessageRecordSize, record, kMessageRecordSize);
  });
}

bool LooksLikeMessageHeader(const MessageHeader& header, int32_t expectedNumber, uint32_t headerRecord,
                            uint64_t fileRecords) {
  // A header at record 10 with 3 blocks fills records 10 to 12, so the file needs 13. Record 0 is
  // the base header and can't be a message.
  return header.blockCount() >= 1 && headerRecord >= 1 && uint64_t{headerRecord} + header.blockCount() <= fileRecords &&
         header.number() == expectedNumber;
}

bool LooksLikeMessageHeader(const MessageHeader& header, int32_t expectedNumber, uint32_t headerRecord,
                            RecordFile& messages) {
  return header.blockCount() >= 1 && headerRecord >= 1 && header.number() == expectedNumber &&
         messages.HoldsRecords(uint64_t{headerRecord} + header.blockCount());
}

}  // namespace tw
