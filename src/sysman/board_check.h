// What the manager can already do at start-up: read the host's configuration
// and the door's configuration file, and say what it found.
#pragma once

#include <string>

#include "platform/dos_path.h"

namespace tw {

// Reads PCBOARD.DAT and TARNWICK.DAT from the current directory (the door's
// configuration also from the host's home directory); returns the exit code
// and puts a report for the sysop in `report`.
int CheckManagerFiles(const DosFileSystem& fs, std::string& report);

}  // namespace tw
