// Copying a packet between the work directory and a directory that the
// sysop names on a local login: a plain byte copy through the DOS path
// layer, never a command interpreter, since the directory is typed in.
#pragma once

#include <string_view>

#include "platform/dos_path.h"

namespace tw {

// The drive a DOS path lies on: its letter, or the current drive; the host
// drive for a path that starts with '/'.
int DriveOfPath(const DosFileSystem& fs, std::string_view dosPath);

// dosDir names an existing directory on a mapped drive (a host path, or an
// unmapped or missing drive, does not).
bool IsMappedDirectory(const DosFileSystem& fs, std::string_view dosDir);

// Copies the file `from` to `to`, replacing what is there. False when the
// source is not a file, when both name the same file, or when reading or
// writing fails; a partly written target is removed.
bool CopyDosFile(const DosFileSystem& fs, std::string_view from, std::string_view to);

}  // namespace tw
