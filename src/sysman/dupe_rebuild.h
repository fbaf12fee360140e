// Rebuilding the duplicate indexes from the message bases: old and deleted
// messages disappear, and each index again holds one entry per message
// younger than its conference's keep period, with the hash and day number the
// door computes for the same message (shared/dupe_index.h).
//
// A rebuild runs beside callers posting. It reads the base and builds the new
// index without any lock, up to the high number H it saw; then it takes the
// conference's message-base lock (the one the door posts under), adds the
// messages posted meanwhile (H+1 onward), renames the new index into place
// and unlocks. The lock is held for milliseconds, so no caller's post is
// refused for a long rebuild, and none is lost or doubled.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/dos_path.h"
#include "shared/conference_table.h"
#include "shared/door_config.h"
#include "shared/host_config.h"

namespace tw {

struct DupeRebuildResult {
  bool built = false;          // the new index is in place
  int32_t activeMessages = 0;  // from the base header, 0 when the base cannot be opened
  int32_t entries = 0;         // written to the new index
  std::string failure;         // why nothing was written, when not ok
  bool ok() const { return built; }
};

// Today's day number: the local date, in years since 1900.
uint16_t TodayDayNumber(Clock& clock);

// Rebuilds "<messageFile>.MDX". A base that cannot be opened gets an empty
// index. Messages dated before today minus keepDays are left out; a message
// dated after today counts as today's (as the door counts a reply), and one
// whose date is not a date gets no entry. Not ok, with the old index left
// untouched, when the lock cannot be taken or the new index cannot be
// written or renamed.
DupeRebuildResult RebuildDupeIndex(const DosFileSystem& fs, const HostConfig& host, Clock& clock,
                                   std::string_view messageFile, int keepDays);

// Every conference 0 to the highest with duplicate checking on, in order:
// "  Building: (%d) %-20s" and then "%5ld Messages Found\n", or
// " FAILED: <why>\n" when that conference failed; the others are not touched.
// Returns whether every conference was built.
bool RebuildAllDupeIndexes(const DosFileSystem& fs, const HostConfig& host, const DoorConfig& config,
                           ConferenceTable& conferences, Clock& clock,
                           const std::function<void(std::string_view)>& print);

}  // namespace tw
