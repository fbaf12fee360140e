/*
 * Does the work on one open directory through calls relative to its descriptor, so replacing the
 * path it was opened by does not send the work elsewhere. Names from callers go through Lookup,
 * which looks for the exact spelling and then for a case-folded match in a sorted listing kept
 * between calls. That listing is reused only while the directory's modification and change times
 * equal the noted ones. Creates, deletes and renames therefore work from a refreshed listing, make
 * their change, and then call Changed, which edits the listing and notes the new times.
 */
#include "platform/work_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/text.h"

namespace tw {

namespace {

// Deeper than any archive a caller could send, shallow enough for the stack.
constexpr int kMaxClearDepth = 64;

void CloseQuietly(int fd) {
  if (fd >= 0) ::close(fd);
}

// A name must be a single component: a slash would let openat leave the directory, "." and ".."
// are not entries of its own, and a NUL would cut the name short at c_str().
bool ValidName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

WorkDirectory::EntryType TypeOf(mode_t mode) {
  if (S_ISREG(mode)) return WorkDirectory::EntryType::kFile;
  if (S_ISDIR(mode)) return WorkDirectory::EntryType::kDirectory;
  if (S_ISLNK(mode)) return WorkDirectory::EntryType::kLink;
  return WorkDirectory::EntryType::kOther;
}

// The names in a directory; the descriptor stays open and unmoved.
std::vector<std::string> NamesIn(int dirFd) {
  std::vector<std::string> names;
  // fdopendir takes over the descriptor it is given and closedir closes it, so it gets a duplicate
  // and dirFd stays usable by the caller.
  int copy = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return names;
  DIR* d = fdopendir(copy);
  if (d == nullptr) {
    CloseQuietly(copy);
    return names;
  }
  rewinddir(d);  // the copy shares the position with dirFd
  while (dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// A subdirectory opened without following a link. One the caller's archive
// left without rights for its owner gets them back first, through
// /proc/self/fd so that the mode change cannot be sent anywhere else.
int OpenSubdirectory(int dirFd, const std::string& name) {
  int fd = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 || errno != EACCES) return fd;
  // O_PATH needs no read permission on the directory itself, so this works where the open above
  // got EACCES; a link in its place is still refused.
  int path = openat(dirFd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (path < 0) return -1;
  std::string proc = "/proc/self/fd/" + std::to_string(path);
  bool changed = chmod(proc.c_str(), 0700) == 0;
  CloseQuietly(path);
  // An O_PATH descriptor cannot be read from, so the directory is opened again by name now that
  // its mode allows it.
  return changed ? openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
}

bool ClearDirectory(int dirFd, int depth) {
  bool ok = true;
  // NamesIn has read the whole directory before the first removal, so the unlinks do not disturb a
  // readdir in progress.
  for (const std::string& name : NamesIn(dirFd)) {
    struct stat st;
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // An entry that vanished since the listing counts as cleared. Another stat failure makes the
      // result false, but the loop goes on with the rest.
      ok = ok && errno == ENOENT;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      // At depth 64 the subdirectory is not opened: sub is -1, the entry stays, and the result is
      // false.
      int sub = depth < kMaxClearDepth ? OpenSubdirectory(dirFd, name) : -1;
      bool cleared = sub >= 0 && ClearDirectory(sub, depth + 1);
      CloseQuietly(sub);
      // The unlinkat stands before ok, so an earlier failure does not short-circuit this removal;
      // only a subdirectory that was emptied is tried.
      ok = cleared && unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0 && ok;
    } else {
      ok = unlinkat(dirFd, name.c_str(), 0) == 0 && ok;
    }
  }
  return ok;
}

int64_t BytesUsedIn(int dirFd, int depth) {
  constexpr int64_t kBlock = 512;
  int64_t total = 0;
  for (const std::string& name : NamesIn(dirFd)) {
    struct stat st;
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // Rounds up to whole blocks: 513 bytes give (513 + 511) / 512 * 512 = 1024, while an empty
    // file rounds to 0 and is raised to 512.
    total += std::max<int64_t>(kBlock, (static_cast<int64_t>(st.st_size) + kBlock - 1) / kBlock * kBlock);
    if (S_ISDIR(st.st_mode) && depth < kMaxClearDepth) {
      int sub = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) total += BytesUsedIn(sub, depth + 1);
      CloseQuietly(sub);
    }
  }
  return total;
}

// A regular file with one name: what the door reads, sends or overwrites.
bool PlainFile(const WorkDirectory::Entry& e) { return e.type == WorkDirectory::EntryType::kFile && e.links == 1; }

DirEntry ToDirEntry(const WorkDirectory::Entry& e, const std::string& dirHost) {
  DirEntry d;
  d.name = e.name;
  d.hostPath = dirHost + "/" + e.name;
  d.size = e.size;
  d.modified = e.modified;
  d.isDirectory = e.type == WorkDirectory::EntryType::kDirectory;
  d.isRegular = e.type == WorkDirectory::EntryType::kFile;
  return d;
}

std::optional<WorkDirectory::Entry> StatEntry(int dirFd, const std::string& name) {
  struct stat st;
  if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  WorkDirectory::Entry e;
  e.name = name;
  e.type = TypeOf(st.st_mode);
  e.size = st.st_size;
  e.modified = st.st_mtime;
  e.links = st.st_nlink;
  return e;
}

}  // namespace

// Takes ownership of both descriptors. The device and inode noted here are what IsAt, Is and
// Remove later compare with to know the directory again.
WorkDirectory::WorkDirectory(int parentFd, int fd, std::string name, std::string hostPath, WorkDirectoryTimesHook times)
    : parentFd_(parentFd), fd_(fd), name_(std::move(name)), hostPath_(std::move(hostPath)), times_(times) {
  struct stat st;
  if (fstat(fd_, &st) == 0) {
    dev_ = st.st_dev;
    ino_ = st.st_ino;
  }
}

WorkDirectory::~WorkDirectory() {
  CloseQuietly(fd_);
  CloseQuietly(parentFd_);
}

std::unique_ptr<WorkDirectory> WorkDirectory::Open(const std::string& parentHost, const std::string& name,
                                                   std::string& why, WorkDirectoryTimesHook times) {
  if (!ValidName(name)) {
    why = "Has No Valid Name";
    return nullptr;
  }
  int parent = ::open(parentHost.empty() ? "/" : parentHost.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) {
    why = "Drive Cannot be Opened";
    return nullptr;
  }
  // No object owns parent yet, so each refusal from here on closes it; branches that already hold
  // fd close that themselves first.
  auto refuse = [&](const char* reason) -> std::unique_ptr<WorkDirectory> {
    why = reason;
    CloseQuietly(parent);
    return nullptr;
  };
  if (mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) return refuse("Cannot be Made");
  struct stat st;
  if (fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return refuse("Cannot be Made");
  if (S_ISLNK(st.st_mode)) return refuse("is a Symbolic Link");
  if (!S_ISDIR(st.st_mode)) return refuse("is Not a Directory");
  // The entry may have changed since the fstatat above, so the open itself refuses links and
  // non-directories, and owner and mode are read from the opened descriptor.
  int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return refuse("Cannot be Entered");
  if (fstat(fd, &st) != 0 || st.st_uid != geteuid()) {
    CloseQuietly(fd);
    return refuse("Belongs to Another User");
  }
  // The set-id and sticky bits are compared too, so 02700 is reset; this also restores bits the
  // umask took from mkdirat's 0700.
  if ((st.st_mode & 07777) != 0700 && fchmod(fd, 0700) != 0) {
    CloseQuietly(fd);
    return refuse("Cannot be Set to Mode 0700");
  }
  // A parent of "/" becomes empty here, so the name "work" gives "/work" and not "//work".
  std::string host = (parentHost == "/" ? std::string() : parentHost) + "/" + name;
  return std::unique_ptr<WorkDirectory>(new WorkDirectory(parent, fd, name, host, times));
}

bool WorkDirectory::IsAt(const std::string& hostDir) const {
  struct stat st;
  return !hostDir.empty() && ::stat(hostDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == dev_ &&
         st.st_ino == ino_;
}

bool WorkDirectory::Clear() const {
  listing_.reset();
  return ClearDirectory(fd_, 0);
}

int64_t WorkDirectory::BytesUsed() const { return BytesUsedIn(fd_, 0); }

bool WorkDirectory::Remove() const {
  if (!Clear()) return false;
  struct stat st;
  // The name may lead to something else by now, so it is removed only while the device and inode
  // noted at opening still stand behind it.
  if (fstatat(parentFd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) || st.st_dev != dev_ ||
      st.st_ino != ino_) {
    return false;
  }
  return unlinkat(parentFd_, name_.c_str(), AT_REMOVEDIR) == 0;
}

std::vector<WorkDirectory::Entry> WorkDirectory::Entries() const {
  std::vector<Entry> out;
  for (const std::string& name : NamesIn(fd_)) {
    if (auto e = StatEntry(fd_, name)) out.push_back(*e);
  }
  return out;
}

std::optional<std::string> WorkDirectory::Lookup(std::string_view wanted, const struct stat* seen,
                                                  bool listingOnly) const {
  std::string name = TrimTrailingBlanks(wanted);
  if (!ValidName(name)) return std::nullopt;
  struct stat st;
  // An exact name is answered without a listing. With listingOnly and a kept listing this stat is
  // skipped, but Listing still compares the directory's times.
  if (!(listingOnly && listing_) && fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return name;
  const std::vector<ListedName>& listing = Listing(seen);
  const std::string folded = UpperAscii(name);
  auto at = std::lower_bound(listing.begin(), listing.end(), folded,
                             [](const ListedName& e, const std::string& key) { return e.folded < key; });
  if (at == listing.end() || at->folded != folded) return std::nullopt;
  // The exact name wins over those that differ from it only in case.
  for (auto same = at; same != listing.end() && same->folded == folded; ++same) {
    if (same->name == name) return name;
  }
  // With "README" and "Readme" listed and "readme" wanted, neither is exact, so the lower in byte
  // order, "README", is returned.
  return at->name;
}

namespace {
bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
}  // namespace

bool WorkDirectory::DirectoryTimes(struct stat& st, const struct stat* seen) const {
  if (seen != nullptr && Is(seen->st_dev, seen->st_ino)) {
    st = *seen;
  } else if (fstat(fd_, &st) != 0) {
    return false;
  }
  if (times_ != nullptr) times_(st);
  return true;
}

const std::vector<WorkDirectory::ListedName>& WorkDirectory::Listing(const struct stat* seen) const {
  struct stat st;
  if (!DirectoryTimes(st, seen)) {
    static const std::vector<ListedName> kNone;
    listing_.reset();  // nothing to check one against later: none is kept
    return kNone;
  }
  if (listing_ && SameTime(st.st_mtim, listedModified_) && SameTime(st.st_ctim, listedChanged_)) return *listing_;
  // The times are taken before the listing: a change while it is read shows as a new time next time.
  listing_.emplace();
  // Braced initialisers are evaluated left to right, so the folded form is made from n before n is
  // moved away.
  for (std::string& n : NamesIn(fd_)) listing_->push_back(ListedName{UpperAscii(n), std::move(n)});
  std::sort(listing_->begin(), listing_->end(), ListedBefore);
  listedModified_ = st.st_mtim;
  listedChanged_ = st.st_ctim;
  return *listing_;
}

void WorkDirectory::Changed(const std::string& name, bool added) const {
  if (!listing_) return;
  ListedName entry{UpperAscii(name), name};
  auto at = std::lower_bound(listing_->begin(), listing_->end(), entry, ListedBefore);
  // The one position serves both insert and erase. A name already listed is not added twice and a
  // missing one is not erased; then only the times are noted.
  const bool listed = at != listing_->end() && at->name == name;
  if (added && !listed) listing_->insert(at, std::move(entry));
  if (!added && listed) listing_->erase(at);
  // The change just made moved the directory's times; without noting them the next Listing would
  // read the whole directory again.
  NoteTimes();
}

void WorkDirectory::NoteTimes() const {
  struct stat st;
  if (!listing_) return;
  if (!DirectoryTimes(st)) {
    listing_.reset();
    return;
  }
  listedModified_ = st.st_mtim;
  listedChanged_ = st.st_ctim;
}

std::optional<WorkDirectory::Entry> WorkDirectory::Find(std::string_view name) const {
  auto found = Lookup(name);
  if (!found) return std::nullopt;
  return StatEntry(fd_, *found);
}

std::vector<DirEntry> WorkDirectory::FindFiles(std::string_view dosPattern) const {
  std::vector<DirEntry> out;
  std::string pattern = TrimTrailingBlanks(dosPattern);
  for (const Entry& e : Entries()) {
    if (PlainFile(e) && DosWildcardMatch(pattern, e.name)) out.push_back(ToDirEntry(e, hostPath_));
  }
  return out;
}

std::optional<DirEntry> WorkDirectory::Stat(std::string_view name) const {
  auto e = Find(name);
  if (!e || (!PlainFile(*e) && e->type != EntryType::kDirectory)) return std::nullopt;
  return ToDirEntry(*e, hostPath_);
}

DosFile WorkDirectory::OpenFile(std::string_view wanted, unsigned flags, const struct stat* seen) const {
  return OpenEntry(wanted, flags, seen, true);
}

DosFile WorkDirectory::OpenEntry(std::string_view wanted, unsigned flags, const struct stat* seen,
                                 bool listingMayAnswer) const {
  std::string trimmed = TrimTrailingBlanks(wanted);
  if (!ValidName(trimmed)) return DosFile();
  const bool create = (flags & kOpenCreate) != 0;
  // A create's exclusive open looks at the exact name itself and refuses
  // whatever holds it, a link included: a kept listing answers the rest
  // alone (the same name in another case), and a name it missed makes the
  // create fail, after which the name is looked up afresh.
  const bool listingOnly = create && listingMayAnswer;
  std::optional<std::string> existing = Lookup(trimmed, seen, listingOnly);
  // Creating and truncating are taken out, so only the branches below create, with O_EXCL, and
  // opening an existing file does not empty it.
  int posix = (PosixOpenFlags(flags) & ~(O_CREAT | O_TRUNC)) | O_NOFOLLOW;
  int fd = -1;
  int64_t size = 0;  // a file made here is empty
  if (existing && create && (flags & kOpenTruncate)) {
    // DOS's create: a new file in the old one's place, never a write
    // through whatever the old name was.
    if (listing_) Listing();  // brought up to date before the change is applied to it
    if (unlinkat(fd_, existing->c_str(), 0) != 0) return DosFile();
    fd = openat(fd_, existing->c_str(), posix | O_CREAT | O_EXCL, 0666);
    // If the new file could not be made, the old name is gone as well and leaves the listing.
    Changed(*existing, fd >= 0);
  } else if (existing) {
    // Not blocking on a FIFO while the type is checked.
    fd = openat(fd_, existing->c_str(), posix | O_NONBLOCK);
    struct stat st;
    // Checked on the open descriptor, so the file examined is the file used. A link count of 2
    // would mean its content is also reachable under another name.
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1)) {
      CloseQuietly(fd);
      fd = -1;
    }
    if (fd >= 0) size = st.st_size;
    if (fd >= 0 && !(posix & O_NONBLOCK)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  } else if (create) {
    std::string made = UpperAscii(trimmed);
    fd = openat(fd_, made.c_str(), posix | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) Changed(made, true);
    if (fd < 0 && errno == EEXIST && listingOnly) {
      listing_.reset();
      // Passing false ends the retries: listingOnly is then false, so a second EEXIST falls
      // through to the failure below.
      return OpenEntry(wanted, flags, nullptr, false);
    }
  }
  if (fd < 0) {
    if (create) ++*writeFailures_;
    return DosFile();
  }
  DosFile file = DosFile::Adopt(fd, flags, size);
  file.CountFailuresIn(writeFailures_);
  return file;
}

bool WorkDirectory::Delete(std::string_view name) const {
  auto found = Lookup(name);
  if (!found) return false;
  struct stat st;
  if (fstatat(fd_, found->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) return false;
  // Must come before the unlink: Changed notes the times as they are afterwards, which would hide
  // an earlier change by another program that the listing had missed.
  if (listing_) Listing();
  if (unlinkat(fd_, found->c_str(), 0) != 0) return false;
  Changed(*found, false);
  return true;
}

bool WorkDirectory::Rename(std::string_view from, std::string_view to) const {
  auto source = Lookup(from);
  if (!source) return false;
  struct stat st;
  if (fstatat(fd_, source->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
  std::string target = Lookup(to).value_or(UpperAscii(to));
  if (fstatat(fd_, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) return false;
  if (listing_) Listing();
  if (renameat(fd_, source->c_str(), fd_, target.c_str()) != 0) return false;
  // The order matters when both names resolve to the same entry: it is taken out and put back,
  // while the reverse would drop a file that is still there.
  Changed(*source, false);
  Changed(target, true);
  return true;
}

}  // namespace tw
