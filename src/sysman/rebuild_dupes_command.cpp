/*
 * Loads the host configuration, then the door configuration found through it, and runs the index
 * rebuild with both, turning failures into a line on err and an exit code.
 */
#include "sysman/rebuild_dupes_command.h"

#include <string>

#include "shared/conference_table.h"
#include "shared/door_config.h"
#include "shared/host_config.h"
#include "sysman/dupe_rebuild.h"

namespace tw {

int RunRebuildDupes(const DosFileSystem& fs, Clock& clock, std::FILE* out, std::FILE* err) {
  HostConfig host;
  if (Status s = ReadHostConfig(fs, host); !s.ok()) {
    // Without a newline find gives npos, and substr keeps the whole text.
    const std::string& text = s.failure().text;
    std::fprintf(err, "sysman: %s\n", text.substr(0, text.find('\n')).c_str());
    return s.failure().exitCode;
  }
  DoorConfig config;
  if (!LoadConfig(fs, host.homePath, host.highestConference, ConfigUser::kDoor, config).ok()) {
    std::fprintf(err, "sysman: no TARNWICK.DAT here or in the host's home directory\n");
    return 1;
  }
  ConferenceTable conferences(fs, host.conferenceFile);
  const bool allBuilt = RebuildAllDupeIndexes(fs, host, config, conferences, clock, [out](std::string_view text) {
    // A string_view need not end in NUL, so its length is passed; the flush makes progress visible
    // at once in a pipe or log.
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
  });
  if (!allBuilt) std::fprintf(err, "sysman: some duplicate indexes were not rebuilt\n");
  return allBuilt ? 0 : 1;
}

}  // namespace tw
