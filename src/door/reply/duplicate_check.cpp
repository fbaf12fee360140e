/*
 * Decides whether a reply was posted before and records it once it is posted. ReplyDupeEntry
 * builds the entry, CheckDuplicate loads the index and notes where the retained entries start, and
 * Record relies on that state, so it belongs after a check that returned kNew, under the same
 * lock.
 */
#include "door/reply/duplicate_check.h"

#include "door/reply/reply_header.h"

namespace tw {

DupeEntry ReplyDupeEntry(const ReplyHeader& reply, std::span<const uint8_t> text, uint16_t today) {
  std::optional<uint16_t> day = MessageDateDayNumber(reply.Date());
  DupeEntry e;
  e.day = day && *day <= today ? *day : today;
  e.hash = DupeHash(reply.To(), reply.From(), reply.Subject(), text);
  return e;
}

DuplicateIndex::Look DuplicateIndex::CheckDuplicate(const DosFileSystem& fs, const std::string& indexFile,
                                                    const DupeEntry& entry, int keepDays) {
  DupeIndexRead read = ReadDupeIndex(fs, indexFile);
  entries_ = std::move(read.entries);
  if (!read.ok) {
    entries_.clear();
    return Look::kUnreadable;
  }
  // The cutoff counts back from the entry's own day, and stops at 0 so that the cast cannot wrap.
  const int cutoff = entry.day - (keepDays > 0 ? keepDays : 0);
  firstRetained_ = FirstRetainedDupeEntry(entries_, static_cast<uint16_t>(cutoff > 0 ? cutoff : 0));
  for (size_t i = firstRetained_; i < entries_.size(); ++i) {
    if (entries_[i].hash == entry.hash) return Look::kDuplicate;
  }
  return Look::kNew;
}

bool DuplicateIndex::Record(const DosFileSystem& fs, const std::string& indexFile, const DupeEntry& entry,
                            const FileModel* newFile) {
  // Set before the write, so Sync also covers an index whose write failed.
  changed_ = true;
  if (firstRetained_ > 0 && !rewritten_) {
    std::vector<DupeEntry> kept(entries_.begin() + static_cast<std::ptrdiff_t>(firstRetained_), entries_.end());
    kept.push_back(entry);
    rewritten_ = true;
    return RewriteDupeIndex(fs, indexFile, kept, newFile).ok();
  }
  return AppendDupeEntry(fs, indexFile, entry, newFile);
}

}  // namespace tw
