// Where the door's own settings files are looked for: first the current
// directory (the node directory for the door), then the host's home directory,
// which is the directory part of the host user file's path (PCBOARD.DAT line 29).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_path.h"

namespace tw {

// dir and name joined with one separator: '/' below a host path, '\' otherwise.
std::string JoinDosPath(std::string_view dir, std::string_view name);

// Everything of the path up to and including its last '\' (or '/', or the
// colon of a bare drive prefix); "" when it has none of them.
std::string HomeDirectoryOf(std::string_view homePath);

// The places to try for fileName, in order: the current directory, then the
// home directory when the home path names one and it is a different place.
std::vector<std::string> SettingsFileCandidates(const DosFileSystem& fs, std::string_view homePath,
                                                std::string_view fileName);

}  // namespace tw
