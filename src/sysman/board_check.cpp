#include "sysman/board_check.h"

#include "shared/board_identity.h"
#include "shared/door_config.h"
#include "shared/host_config.h"

namespace tw {

int CheckManagerFiles(const DosFileSystem& fs, std::string& report) {
  HostConfig host;
  if (Status s = ReadHostConfig(fs, host); !s.ok()) {
    report = s.failure().text;
    return s.failure().exitCode;
  }
  // The manager creates a configuration when there is none; this check only reads.
  DoorConfig config;
  if (Status s = LoadConfig(fs, host.homePath, host.highestConference, ConfigUser::kDoor, config); !s.ok()) {
    report = "No TARNWICK.DAT here or in the host's home directory.\n";
    return 0;
  }
  BoardIdentity identity;
  Status idStatus = LoadBoardIdentity(fs, host.homePath, identity);
  report = "Tarnwick System Manager\n";
  report += "  configuration: " + config.path + "\n";
  report += "  conferences:   " + std::to_string(config.conferences.size()) + "\n";
  report += "  protocols:     " + std::to_string(config.protocols.size()) + "\n";
  report += "  board:         " + (idStatus.ok() ? identity.boardId : "(" + idStatus.failure().text + ")") + "\n";
  report += "Run sysman without a command for its screens.\n";
  return 0;
}

}  // namespace tw
