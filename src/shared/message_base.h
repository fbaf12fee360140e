// A conference's message base: the message file of 128-byte records (record 0
// the base header, then each message as a header record and its text records)
// and its index "<message file>.NDX", one 4-byte MBF record per message number
// from the low number upward, holding the 1-based record number of the
// message's header (1 or less: no message).
//
// Reading walks the index and seeks the message file for each header; the
// programs that add messages do it through message_base_append.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "shared/message_header.h"
#include "shared/record_file.h"

namespace tw {

// The base header's first 12 bytes: three MBF numbers.
inline constexpr size_t kBaseHeaderSize = 12;
inline constexpr size_t kBaseHighOffset = 0, kBaseLowOffset = 4, kBaseActiveOffset = 8;
static_assert(kBaseActiveOffset + 4 == kBaseHeaderSize);
inline constexpr uint32_t kIndexRecordSize = 4;
// Records per buffer when reading a base.
inline constexpr uint32_t kMessageBufferRecords = LargeRunRecords(kMessageRecordSize);
inline constexpr uint32_t kIndexBufferRecords = FullBufferRecords(kIndexRecordSize);

struct BaseCounts {
  int32_t high = 0;
  int32_t low = 0;
  int32_t active = 0;
};

BaseCounts ParseBaseHeader(const uint8_t* twelveBytes);
std::array<uint8_t, kBaseHeaderSize> BaseHeaderBytes(const BaseCounts& counts);
// Opens the message file read-write shared (read-only when refused) and reads
// its counts; empty when it cannot be opened or is shorter than 12 bytes.
std::optional<BaseCounts> ReadBaseHeader(const DosFileSystem& fs, std::string_view messageFile);
// The same from a message file already open as a record file. One of at
// most kSmallBaseBytes (by its size at the open) is read whole into its
// buffer, at record 1 after; a larger one stays as it was.
inline constexpr uint32_t kSmallBaseBytes = kFullBufferBytes;
std::optional<BaseCounts> ReadBaseHeader(RecordFile& messageFile);

std::string IndexFileName(std::string_view messageFile);  // "%s.NDX"
// The index record of a message whose header is the given record of the message file.
std::array<uint8_t, kIndexRecordSize> IndexEntryFor(uint32_t headerRecord);

// The index record at which a scan after message p starts: p - low + 1, or 0 when p < low.
uint32_t IndexPositionAfter(int32_t p, int32_t low);

// Where a scan from the caller's pointer begins: the pointer lowered to the
// high number, or set to low - 1 when below the low number, and the index
// record of the first message after it.
struct ScanStart {
  int32_t pointer = 0;
  uint32_t indexRecord = 0;
};
ScanStart StartScan(const BaseCounts& counts, int32_t pointer);

struct MessageBaseReader {
  RecordFile messages;  // 128-byte records
  RecordFile index;     // 4-byte records
  bool IsOpen() const { return messages.IsOpen() && index.IsOpen(); }
};

// Opens the message file and its index; a part that cannot be opened is left
// closed (the caller tells which from the two files).
MessageBaseReader OpenMessageBase(RecordFileTable& table, const DosFileSystem& fs, std::string_view messageFile);
// Its two parts one at a time, so that a scan can read the counts from the
// open it reads the messages through.
RecordFile OpenMessageFile(RecordFileTable& table, const DosFileSystem& fs, std::string_view messageFile);
RecordFile OpenMessageIndex(RecordFileTable& table, const DosFileSystem& fs, std::string_view messageFile);
void CloseMessageBase(MessageBaseReader& reader);

enum class NextMessage {
  kMessage,     // header read
  kNoMessage,   // the index record names no message (or none that is in the file)
  kEndOfIndex,  // no index record left
};

struct NextMessageResult {
  NextMessage kind = NextMessage::kEndOfIndex;
  int32_t indexValue = 0;     // the index record as read
  uint32_t headerRecord = 0;  // record of the header in the message file
  MessageHeader header;
};

// Reads the next index record and, when it names a record inside the message
// file, the header there. The caller's message number advances by one for
// every result other than kEndOfIndex.
NextMessageResult ReadNextMessageHeader(MessageBaseReader& reader);

// Reads the (block count - 1) text records that follow the header just read
// and hands each to the callback; returns the records read, fewer than asked
// when the file ends first.
uint32_t ReadMessageText(MessageBaseReader& reader, const MessageHeader& header,
                         const std::function<void(const uint8_t* record)>& eachRecord);
// Same, storing the records straight into out (a file of 128-byte records)
// a buffered run at a time, as WriteRecord would one by one. Returns the
// records copied; none when out has another record size.
uint32_t CopyMessageText(MessageBaseReader& reader, const MessageHeader& header, RecordFile& out);
// Same, copying the records that fit into out (whole records only); the rest
// are still read past. Returns the records read from the file.
uint32_t ReadMessageText(MessageBaseReader& reader, const MessageHeader& header, std::span<uint8_t> out);

// Whether a header read through the index can be trusted: at least one block,
// the whole message inside the file, and the number the index position says.
bool LooksLikeMessageHeader(const MessageHeader& header, int32_t expectedNumber, uint32_t headerRecord,
                            uint64_t fileRecords);
// The same against the open message file itself (see RecordFile::HoldsRecords).
bool LooksLikeMessageHeader(const MessageHeader& header, int32_t expectedNumber, uint32_t headerRecord,
                            RecordFile& messages);

}  // namespace tw
