// The one way a message base grows, for every program that adds messages:
// the message's records go at the next whole record of the message file,
// then its index entry, then the base header's counts. Readers take no lock,
// so in this order a reader never meets a counted number without its index
// entry; a writer killed part way leaves at worst records past the end that
// no header counts (the next message goes after them, and nothing points at
// them), or an index entry past the high number (the next message's entry
// overwrites it).
//
// Every write is a positioned write straight to the file: nothing waits in a
// buffer to be written after the lock is released or while unwinding.
// Whoever changes a base that others use holds its lock (message_base_lock.h)
// from Refresh() to the last Append() it makes under it.
#pragma once

#include <cstdint>
#include <span>

#include "platform/dos_file.h"
#include "shared/message_base.h"

namespace tw {

enum class AppendResult {
  kAppended,
  kShortFile,           // the message file is shorter than its header record, or unreadable
  kBadNumber,           // below the low number, or too far above it for an index entry
  kBadRecords,          // not whole records, or none
  kMessageWriteFailed,  // nothing counted; records may stand past the end
  kIndexWriteFailed,    // nothing counted
  kCountsWriteFailed,   // records and index entry are written, the counts are not
};

class MessageBaseAppender {
 public:
  // The files stay the caller's; they must be open read-write.
  MessageBaseAppender(DosFile& messages, DosFile& index) : messages_(messages), index_(index) {}

  // Reads the counts and the length of the message file as they are now
  // (another node may have appended since). kAppended when the base can grow.
  AppendResult Refresh();
  // Starts a base from nothing: the counts given, the next message right
  // after the header record (the header record itself is the caller's).
  void Start(const BaseCounts& counts);

  const BaseCounts& counts() const { return counts_; }
  // The number a new message gets: high + 1.
  int32_t NextNumber() const;
  // The record the next message's header goes to: the length rounded up to whole records.
  uint32_t NextRecord() const { return nextRecord_; }

  // Appends a message whose header record (with its number and block count)
  // and text records are in records. A base without messages (low 0) takes
  // the first number as its low number; otherwise a low of 0 counts as 1.
  // An active message raises the active count. writeCounts false leaves the
  // base header to a later WriteCounts() (a base built from scratch, which
  // nobody reads until it is done).
  AppendResult Append(int32_t number, std::span<const uint8_t> records, bool active, bool writeCounts = true);
  bool WriteCounts();

 private:
  DosFile& messages_;
  DosFile& index_;
  BaseCounts counts_;
  uint32_t nextRecord_ = 1;
};

}  // namespace tw
