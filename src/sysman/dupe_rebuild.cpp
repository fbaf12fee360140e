/*
 * Builds a fresh duplicate index from a message base in two passes. The first collects entries
 * without the lock, the second adds what arrived since, under the lock, and then the whole list
 * replaces the index. Both passes append to one list and share one text buffer and one set of date
 * rules. RebuildAllDupeIndexes repeats this for the conferences with duplicate checking, reports
 * through the print callback and goes on after a failure.
 */
#include "sysman/dupe_rebuild.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/text.h"
#include "shared/day_number.h"
#include "shared/dupe_index.h"
#include "shared/format.h"
#include "shared/message_base.h"
#include "shared/message_base_lock.h"
#include "shared/record_file.h"

namespace tw {

namespace {

// A message holds at most 255 records, its header included.
constexpr size_t kMaxTextBytes = 254 * kMessageRecordSize;

// Day numbers fixed once per rebuild, so both passes judge dates alike even when midnight falls
// between them.
struct EntryRules {
  uint16_t today = 0;
  uint16_t cutoff = 0;  // messages dated before it are too old
};

// Adds the entries of messages from..to (numbers) of an open base whose
// index starts at low.
void CollectEntries(MessageBaseReader& base, int32_t from, int32_t to, int32_t low, const EntryRules& rules,
                    std::vector<uint8_t>& text, std::vector<DupeEntry>& out) {
  // When the header gives a value below 1, index record 0 is taken to stand for message 1.
  if (low < 1) low = 1;
  if (from < low) from = low;
  if (from > to) return;
  // The index has one record per number from low on: with low 101, message 105 is record 4.
  SeekRecord(base.index, static_cast<uint32_t>(from - low));
  // m only counts the slots; the reads themselves move through the index, so a skipped message
  // still uses up its slot.
  for (int32_t m = from; m <= to; ++m) {
    NextMessageResult next = ReadNextMessageHeader(base);
    if (next.kind == NextMessage::kEndOfIndex) break;
    if (next.kind != NextMessage::kMessage) continue;
    const MessageHeader& h = next.header;
    const uint32_t records = ReadMessageText(base, h, std::span(text));
    std::optional<uint16_t> day = MessageDateDayNumber(h.date());
    if (!day) continue;
    // A reply dated in the future counts as today's, as the door counts it.
    const uint16_t d = std::min(*day, rules.today);
    // With today 1000 and 30 days kept the cutoff is 970: a message of day 970 stays, one of day
    // 969 is left out.
    if (d < rules.cutoff) continue;
    // The buffer is reused, so hashing just this message's length keeps bytes of a longer earlier
    // one out of the hash.
    const size_t length = std::min<size_t>(records * kMessageRecordSize, text.size());
    out.push_back({d, DupeHash(h.to(), h.from(), h.subject(), std::span(text.data(), length))});
  }
}

std::string Errno(int e) { return e ? std::string(": ") + std::strerror(e) : std::string(); }

std::string NotReplaced(const ReplaceFailure& f, const std::string& file) {
  return std::string("cannot ") + f.step + " " + file + Errno(f.systemErrno);
}

}  // namespace

uint16_t TodayDayNumber(Clock& clock) {
  const LocalTime now = clock.LocalNow();
  return DayNumber(now.month, now.day, now.year - 1900);
}

DupeRebuildResult RebuildDupeIndex(const DosFileSystem& fs, const HostConfig& host, Clock& clock,
                                   std::string_view messageFile, int keepDays) {
  DupeRebuildResult r;
  EntryRules rules;
  rules.today = TodayDayNumber(clock);
  // Worked out in int and held at 0: day 20 less 30 would be -10, which in 16 bits is 65526 and
  // would leave out every message.
  rules.cutoff = static_cast<uint16_t>(std::max(0, int{rules.today} - std::clamp(keepDays, 0, 255)));
  const std::string indexFile = DupeIndexFileName(messageFile);
  std::vector<uint8_t> text(kMaxTextBytes);
  std::vector<DupeEntry> entries;

  // First pass, without the lock: everything up to the high number seen now.
  std::optional<BaseCounts> seen = ReadBaseHeader(fs, messageFile);
  if (seen) {
    RecordFileTable table;
    MessageBaseReader base = OpenMessageBase(table, fs, messageFile);
    if (base.IsOpen()) CollectEntries(base, seen->low, seen->high, seen->low, rules, text, entries);
    CloseMessageBase(base);
  }

  DosFile messages = OpenMessageFileForUpdate(fs, messageFile);
  if (seen && !messages) {
    r.failure = "cannot open " + std::string(messageFile) + " for writing" + Errno(errno);
    return r;
  }
  if (!seen) {
    // No base to lock: the index is made empty, as for a base without messages.
    if (ReplaceResult w = RewriteDupeIndex(fs, indexFile, {}); !w.ok()) {
      r.failure = NotReplaced(w.failure, indexFile);
      return r;
    }
    r.built = true;
    return r;
  }

  // Second pass, under the lock: what was posted meanwhile, then the rename.
  // Nothing is printed while the lock is held.
  RecordLockGuard lock = LockMessageBase(messages, host, clock);
  if (!lock) {
    r.failure = "cannot lock " + std::string(messageFile) + " " +
                LockErrorLine(lock.failure().value_or(LockFailure{}), LockStep::kLock);
    return r;
  }
  // Read again because callers may have posted during the first pass. If the high number went from
  // 500 to 503, only 501 to 503 are added, located by the low number of this second reading.
  std::optional<BaseCounts> now = ReadBaseHeader(fs, messageFile);
  if (now && now->high > seen->high) {
    RecordFileTable table;
    MessageBaseReader base = OpenMessageBase(table, fs, messageFile);
    if (base.IsOpen()) CollectEntries(base, seen->high + 1, now->high, now->low, rules, text, entries);
    CloseMessageBase(base);
  }
  std::optional<FileModel> model = messages.Model();
  ReplaceResult written = RewriteDupeIndex(fs, indexFile, entries, model ? &*model : nullptr);
  // Unlocked before the result of the write is looked at, so a failed write does not hold the lock
  // any longer.
  std::optional<LockFailure> unlock = lock.Unlock();
  if (!written.ok()) {
    r.failure = NotReplaced(written.failure, indexFile);
    return r;
  }
  if (unlock) {
    r.failure = LockErrorLine(*unlock, LockStep::kUnlock);
    return r;
  }
  r.built = true;
  r.activeMessages = (now ? *now : *seen).active;
  r.entries = static_cast<int32_t>(entries.size());
  return r;
}

bool RebuildAllDupeIndexes(const DosFileSystem& fs, const HostConfig& host, const DoorConfig& config,
                           ConferenceTable& conferences, Clock& clock,
                           const std::function<void(std::string_view)>& print) {
  bool allBuilt = true;
  conferences.GetConference(0);
  for (unsigned n = 0; n <= host.highestConference; ++n) {
    const ConferenceConfig c = config.ConferenceFor(n);
    if (!c.CheckDupes()) continue;
    const ConferenceInfo info = conferences.GetConference(static_cast<int>(n));
    print(Format("  Building: (%d) %-20s", n, info.Name().c_str()));
    const std::string base = TrimTrailingBlanks(info.MessageBase());
    DupeRebuildResult r;
    // A conference without a base name counts as failed and makes the final result false, but the
    // loop goes on.
    if (base.empty()) {
      r.failure = "the conference names no message base";
    } else {
      r = RebuildDupeIndex(fs, host, clock, base, c.DaysToKeep());
    }
    if (r.ok()) {
      print(Format("%5ld Messages Found\n", static_cast<long>(r.activeMessages)));
    } else {
      print(" FAILED: " + r.failure + "\n");
      allBuilt = false;
    }
  }
  conferences.GetConference(kReleaseConferences);
  return allBuilt;
}

}  // namespace tw
