// The door's private work directory, held by one descriptor from the moment
// it is opened to the moment it is removed.
//
// Packets are built there and reply packets unpacked there, by archivers and
// transfer programs that take what the caller sends. So nothing done there
// goes through a path string that a planted link could redirect: entries are
// looked up, opened, listed and removed relative to the descriptor, links are
// never followed (a link is removed, not its target), and children are
// started in it with fchdir. The directory itself must be a real directory of
// the door's own user; it is kept at mode 0700.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_file.h"
#include "platform/dos_path.h"

namespace tw {

// Tests only: called with every stat of the work directory whose times the
// kept listing is checked against, so that a test can give it the times of
// a file system with coarse time stamps, where changes within one tick look
// alike. The programs give none.
using WorkDirectoryTimesHook = void (*)(struct stat& st);

class WorkDirectory {
 public:
  enum class EntryType { kFile, kDirectory, kLink, kOther };  // kOther: FIFO, device, socket
  struct Entry {
    std::string name;
    EntryType type = EntryType::kOther;
    int64_t size = 0;
    int64_t modified = 0;  // seconds since 1970
    uint64_t links = 1;    // names the inode has
  };

  ~WorkDirectory();
  WorkDirectory(const WorkDirectory&) = delete;
  WorkDirectory& operator=(const WorkDirectory&) = delete;

  // Makes (mode 0700) or opens the entry `name` of the directory parentHost.
  // Refused, with the reason in why, when it cannot be made or opened, is a
  // symbolic link or not a directory, belongs to another user, or cannot be
  // set to 0700.
  static std::unique_ptr<WorkDirectory> Open(const std::string& parentHost, const std::string& name, std::string& why,
                                             WorkDirectoryTimesHook times = nullptr);

  int fd() const { return fd_; }
  const std::string& hostPath() const { return hostPath_; }
  // True when hostDir (followed as the system follows it) is this directory.
  bool IsAt(const std::string& hostDir) const;
  // True when a stat (following links) of something describes this directory.
  bool Is(dev_t dev, ino_t ino) const { return dev == dev_ && ino == ino_; }

  // Removes everything in it, subdirectories included, without following
  // links. False when something could not be removed.
  bool Clear() const;
  // Clears it and removes it from its parent, if the parent's entry is still
  // this directory.
  bool Remove() const;

  // What the directory holds, subdirectories included, links not followed:
  // every entry counts its size rounded up to 512-byte blocks, and at least
  // one block, so that many empty files still add up.
  int64_t BytesUsed() const;

  // The entries as they are, links and all (for checks of what a child left).
  std::vector<Entry> Entries() const;
  // The entry whose name equals name without regard to case (an exact match
  // first), not following a link; empty when there is none.
  std::optional<Entry> Find(std::string_view name) const;
  // Find-first/next: the plain files (regular, with one name) whose names
  // match the DOS pattern.
  std::vector<DirEntry> FindFiles(std::string_view dosPattern) const;
  std::optional<DirEntry> Stat(std::string_view name) const;  // plain files and directories only

  // Opens an entry with the DosFile flags. Never follows a link and takes
  // only a regular file with one name. A create of a missing entry is
  // exclusive and gets an upper-case name; DOS's create (kOpenTruncate)
  // replaces an existing entry with a new file rather than writing through it.
  // seen, when given, is a stat of this directory (Is() true) made just
  // before by the caller: its times stand for the look the lookup makes.
  DosFile OpenFile(std::string_view name, unsigned flags, const struct stat* seen = nullptr) const;
  // The directory's own name in its parent.
  const std::string& name() const { return name_; }
  bool Delete(std::string_view name) const;  // not a directory; a link goes, its target stays
  // Gives the regular file `from` the name `to` (upper case when new),
  // replacing a regular file of that name; never a link or a directory.
  bool Rename(std::string_view from, std::string_view to) const;

  // Drops the listing kept for lookups of names that are not there (and so
  // for every create): after a child program has run, and after a change
  // made through a path rather than through this object. Children can change
  // the directory within one time stamp of the door's own last change.
  void ForgetListing() const { listing_.reset(); }

  // Writes to its files that failed so far (short or refused writes, failed
  // closes, creates that failed): a packet is whole only if this did not
  // move while it was built.
  int WriteFailures() const { return *writeFailures_; }

 private:
  WorkDirectory(int parentFd, int fd, std::string name, std::string hostPath, WorkDirectoryTimesHook times);
  // listingOnly: a kept listing answers without a look at the exact name.
  std::optional<std::string> Lookup(std::string_view name, const struct stat* seen = nullptr,
                                    bool listingOnly = false) const;
  DosFile OpenEntry(std::string_view name, unsigned flags, const struct stat* seen, bool listingMayAnswer) const;
  struct ListedName {
    std::string folded;  // letter case folded as names are compared
    std::string name;
  };
  // The names in it: the kept listing while the directory's modification and
  // change times are still the noted ones, else a fresh one. Sorted by folded
  // name, then name: a lookup is a binary search, and the first of names that
  // differ only in case is the lowest, as in a listing in name order.
  const std::vector<ListedName>& Listing(const struct stat* seen = nullptr) const;
  static bool ListedBefore(const ListedName& a, const ListedName& b) {
    return a.folded != b.folded ? a.folded < b.folded : a.name < b.name;
  }
  // Keeps the listing true after the door's own create (added) or delete.
  void Changed(const std::string& name, bool added) const;
  void NoteTimes() const;
  bool DirectoryTimes(struct stat& st, const struct stat* seen = nullptr) const;

  int parentFd_ = -1;
  int fd_ = -1;
  std::string name_;      // its entry in the parent
  std::string hostPath_;  // for messages and for what children are told
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  WorkDirectoryTimesHook times_ = nullptr;
  std::shared_ptr<int> writeFailures_ = std::make_shared<int>(0);
  mutable std::optional<std::vector<ListedName>> listing_;
  mutable timespec listedModified_{};
  mutable timespec listedChanged_{};
};

}  // namespace tw
