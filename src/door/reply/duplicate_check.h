// The door's duplicate check of a reply, in conferences with duplicate
// checking on. It runs under the lock of the conference's message base,
// together with the append, so two nodes posting the same reply at once
// cannot both post it; the reply's entry is recorded only once the post is
// written, so a reply skipped for any reason can be sent again.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/dos_path.h"
#include "shared/dupe_index.h"

namespace tw {

struct ReplyHeader;

// The reply's day number and hash. A reply dated after today, or whose date
// is not a date, counts as today's: one reply from a wrong clock must not
// expire every entry of the conference.
DupeEntry ReplyDupeEntry(const ReplyHeader& reply, std::span<const uint8_t> text, uint16_t today);

// One conference's index during one upload.
class DuplicateIndex {
 public:
  enum class Look { kNew, kDuplicate, kUnreadable };

  // Reads the index whole and looks for the entry's hash among the entries
  // that the keep period retains. An index that cannot be read lets the
  // reply through unrecorded.
  Look CheckDuplicate(const DosFileSystem& fs, const std::string& indexFile, const DupeEntry& entry, int keepDays);
  // After the post is written: appends the entry in place, or, the first
  // time in this upload that expired entries lie at the front, writes the
  // retained ones and the new one as a new file renamed over the old. False
  // when the index could not be written.
  // An index that did not exist is made with newFile's mode and group.
  bool Record(const DosFileSystem& fs, const std::string& indexFile, const DupeEntry& entry,
              const FileModel* newFile = nullptr);

  bool changed() const { return changed_; }

 private:
  std::vector<DupeEntry> entries_;  // as last read
  size_t firstRetained_ = 0;
  bool rewritten_ = false;  // expired entries dropped once this upload
  bool changed_ = false;
};

}  // namespace tw
