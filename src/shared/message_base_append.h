// The one way a message base grows, for every program that adds messages:
// the message's records go at the next whole record of the message file,
// then its index entry, then the base header's counts. Readers take no lock,
// so in this order a reader never meets a counted number without its index
// entry.
//
// A failed append (a full disk, a file-size limit) is undone before it
// returns, while the writer still holds the lock: the message file is cut
// back to its length before the append, the index cut back or its old entry
// written back, the counts written back if they were written. Readers read
// only what the counts and the index place, so they see the base as it was;
// a walk from record to record meets only whole messages.
//
// A writer killed part way leaves at worst records past the end that no
// header counts, or an index entry past the high number (the next message's
// entry overwrites it). Before the next append, Refresh() finds the end of
// the last counted message (the header the index names for the high number,
// and its block count) and the next message goes there, over those
// leftovers, but only when they are provably such an uncounted append: part
// of a record, or a header numbered high + 1 and whatever follows it.
// Anything else past the end is kept, the message goes after it as a reader
// of the length expects, and stray() names the record so that the sysop can
// run a packer.
//
// Every write is a positioned write straight to the file: nothing waits in a
// buffer to be written after the lock is released or while unwinding.
// Whoever changes a base that others use holds its lock (message_base_lock.h)
// from Refresh() to the last Append() it makes under it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/dos_file.h"
#include "shared/message_base.h"

namespace tw {

enum class AppendResult {
  kAppended,
  kShortFile,           // the message file is shorter than its header record, or unreadable
  kBadNumber,           // below the low number, or too far above it for an index entry
  kBadRecords,          // not whole records, or none
  kMessageWriteFailed,  // undone: the base is as before
  kIndexWriteFailed,    // undone
  kCountsWriteFailed,   // undone
  kRestoreFailed,       // a write failed and so did putting the base back as it was
};

class MessageBaseAppender {
 public:
  // The files stay the caller's; they must be open read-write.
  MessageBaseAppender(DosFile& messages, DosFile& index) : messages_(messages), index_(index) {}

  // Reads the counts and the length of the message file as they are now
  // (another node may have appended since) and finds where the next message
  // goes. kAppended when the base can grow.
  AppendResult Refresh();
  // Starts a base from nothing: the counts given, the next message right
  // after the header record (the header record itself is the caller's).
  void Start(const BaseCounts& counts);

  const BaseCounts& counts() const { return counts_; }
  // The number a new message gets: high + 1.
  int32_t NextNumber() const;
  // The record the next message's header goes to.
  uint32_t NextRecord() const { return nextRecord_; }
  // After Refresh(): the record where something other than an uncounted
  // append of a message lies past the last message (or where the end of the
  // last message could not be found), which the next message is put after.
  std::optional<uint32_t> stray() const { return stray_; }

  // Appends a message whose header record (with its number and block count)
  // and text records are in records. A base without messages (low 0) takes
  // the first number as its low number; otherwise a low of 0 counts as 1.
  // An active message raises the active count. writeCounts false leaves the
  // base header to a later WriteCounts() (a base built from scratch, which
  // nobody reads until it is done).
  AppendResult Append(int32_t number, std::span<const uint8_t> records, bool active, bool writeCounts = true);
  bool WriteCounts();

 private:
  // The record after the last counted message, when the index and its header agree on it.
  std::optional<uint32_t> LastMessageEnd(int64_t fileSize);
  bool Undo(int64_t indexSize, std::span<const uint8_t> oldEntry, int64_t entryAt, bool countsWritten);

  DosFile& messages_;
  DosFile& index_;
  BaseCounts counts_;
  std::array<uint8_t, kBaseHeaderSize> head_{};  // the counts as stored, for an undo
  uint32_t nextRecord_ = 1;
  int64_t length_ = static_cast<int64_t>(kMessageRecordSize);  // the message file's, before the next append
  bool cutLeftovers_ = false;  // the file is cut to nextRecord_ before the next append
  std::optional<uint32_t> stray_;
};

}  // namespace tw
