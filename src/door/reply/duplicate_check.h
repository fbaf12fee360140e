// The door's duplicate check of a reply, in conferences with duplicate
// checking on. It runs under the lock of the conference's message base,
// together with the append, so two nodes posting the same reply at once
// cannot both post it; the reply's entry is recorded only once the post is
// written, so a reply skipped for any reason can be sent again.
#pragma once

#include <cstdint>
#include <optional>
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

// What tells one state of an index file from another: a rewrite renames a
// new file over it (another inode), an append grows it, and any write moves
// its modification time.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = -1;
  int64_t modifiedNs = 0;
  bool operator==(const FileIdentity&) const = default;
};

// One conference's index during one upload. The entries read stay in memory
// with the identity of the file they came from; under each reply's lock the
// file's identity is taken again, and the file is read again only when it
// changed (another node, the manager's rebuild), so a stale copy never lets a
// duplicate in.
class DuplicateIndex {
 public:
  enum class Look { kNew, kDuplicate, kUnreadable };

  // Looks for the entry's hash among the entries that the keep period
  // retains, reading the index whole when it is not the one last read or
  // written. An index that cannot be read lets the reply through unrecorded.
  Look CheckDuplicate(const DosFileSystem& fs, const std::string& indexFile, const DupeEntry& entry, int keepDays);
  // After the post is written: appends the entry in place, or, the first
  // time in this upload that expired entries lie at the front, writes the
  // retained ones and the new one as a new file renamed over the old. False
  // when the index could not be written.
  // An index that did not exist is made with newFile's mode and group.
  bool Record(const DosFileSystem& fs, const std::string& indexFile, const DupeEntry& entry,
              const FileModel* newFile = nullptr);

  bool changed() const { return changed_; }
  // How often the file was read whole (for the benchmarks).
  int reads() const { return reads_; }

 private:
  // The identity of the file by its host path; none when it is missing.
  std::optional<FileIdentity> IdentityOf(const DosFileSystem& fs, const std::string& indexFile);

  std::vector<DupeEntry> entries_;  // as last read or written
  std::optional<FileIdentity> known_;  // the file they are, when they are a whole file's
  std::string host_;                   // the index's host path, once it was found
  DosFile appendTo_;                   // open on the known file, for appends
  int reads_ = 0;
  size_t firstRetained_ = 0;
  bool rewritten_ = false;  // expired entries dropped once this upload
  bool changed_ = false;
};

}  // namespace tw
