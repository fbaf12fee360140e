#include "door/reply/duplicate_check.h"

#include <sys/stat.h>

#include "door/reply/reply_header.h"

namespace tw {

DupeEntry ReplyDupeEntry(const ReplyHeader& reply, std::span<const uint8_t> text, uint16_t today) {
  std::optional<uint16_t> day = MessageDateDayNumber(reply.Date());
  DupeEntry e;
  e.day = day && *day <= today ? *day : today;
  e.hash = DupeHash(reply.To(), reply.From(), reply.Subject(), text);
  return e;
}

std::optional<FileIdentity> DuplicateIndex::IdentityOf(const DosFileSystem& fs, const std::string& indexFile) {
  struct stat st;
  if (host_.empty() || ::stat(host_.c_str(), &st) != 0) {
    std::optional<std::string> host = fs.Resolve(indexFile);
    host_ = host.value_or("");
    if (!host || ::stat(host->c_str(), &st) != 0) return std::nullopt;
  }
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                      static_cast<int64_t>(st.st_size),
                      static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

DuplicateIndex::Look DuplicateIndex::CheckDuplicate(const DosFileSystem& fs, const std::string& indexFile,
                                                    const DupeEntry& entry, int keepDays) {
  std::optional<FileIdentity> now = IdentityOf(fs, indexFile);
  if (!now || !known_ || !(*now == *known_)) {
    known_.reset();
    appendTo_.Close();
    ++reads_;
    DupeIndexRead read = ReadDupeIndex(fs, indexFile);
    entries_ = std::move(read.entries);
    if (!read.ok) {
      entries_.clear();
      return Look::kUnreadable;
    }
    // Read whole between the two looks at its identity: only then is it that file.
    if (now && now == IdentityOf(fs, indexFile)) known_ = now;
  }
  const int cutoff = entry.day - (keepDays > 0 ? keepDays : 0);
  firstRetained_ = FirstRetainedDupeEntry(entries_, static_cast<uint16_t>(cutoff > 0 ? cutoff : 0));
  for (size_t i = firstRetained_; i < entries_.size(); ++i) {
    if (entries_[i].hash == entry.hash) return Look::kDuplicate;
  }
  return Look::kNew;
}

bool DuplicateIndex::Record(const DosFileSystem& fs, const std::string& indexFile, const DupeEntry& entry,
                            const FileModel* newFile) {
  changed_ = true;
  const std::optional<FileIdentity> before = known_;
  known_.reset();
  bool written;
  if (!before) appendTo_.Close();
  if (firstRetained_ > 0 && !rewritten_) {
    std::vector<DupeEntry> kept(entries_.begin() + static_cast<std::ptrdiff_t>(firstRetained_), entries_.end());
    kept.push_back(entry);
    rewritten_ = true;
    appendTo_.Close();  // the file it is open on is replaced
    written = RewriteDupeIndex(fs, indexFile, kept, newFile).ok();
    if (written) {
      entries_ = std::move(kept);
      firstRetained_ = 0;
    }
  } else {
    // The entries in memory are the file's only when it was the one read, and no partial entry trails it.
    const bool whole = before && before->size == static_cast<int64_t>(entries_.size() * kDupeEntrySize);
    // The file checked under this lock is the one the descriptor is open on.
    if (whole && !appendTo_) appendTo_ = DosFile::Open(fs, indexFile, kOpenReadWrite);
    written = appendTo_ ? AppendDupeEntry(appendTo_, entry) : AppendDupeEntry(fs, indexFile, entry, newFile);
    if (!written || !whole) return written;
    entries_.push_back(entry);
  }
  // Under the lock nobody else writes it: what is there now is what this node wrote.
  if (written) known_ = IdentityOf(fs, indexFile);
  return written;
}

}  // namespace tw
