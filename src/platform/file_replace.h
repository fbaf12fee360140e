// Replaces a file's whole contents so that a reader at any moment finds the
// old file or the new one, never a mix or a short file: the new contents go
// into a fresh file in the same directory, which gets the old file's mode,
// owner and group where the system allows, is flushed to disk, and is then
// renamed over the old one. A symbolic link stays a link: the file it points
// to is replaced, beside itself. Any failed step removes the fresh file and
// leaves the old one as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tw {

// Empty on success, else why it failed ("cannot write in /srv/bbs: Permission
// denied"). The file must exist. A file with more than one hard link is
// refused: renaming would part it from its other names.
std::optional<std::string> ReplaceFileContents(const std::string& hostPath, std::span<const uint8_t> bytes);

}  // namespace tw
