// Replacing a whole file so that nobody ever sees half of it: the new contents
// go to a new file beside the old one, are flushed, and the new file is
// renamed over the old one; then the directory is flushed. A crash, a full
// disk or another program opening the file at that moment finds either the
// old file or the new one, whole.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/dos_file.h"

namespace tw {

struct ReplaceFailure {
  const char* step = "";  // "create", "write", "flush", "rename", "flush the directory"
  int systemErrno = 0;
  bool replaced = false;  // the rename happened: only the directory flush failed
};

struct ReplaceResult {
  bool done = false;       // the new file is in place and flushed
  ReplaceFailure failure;  // when not ok
  bool ok() const { return done; }
};

struct ReplaceOptions {
  // The mode and group of a file that did not exist (0666 less the umask without).
  const FileModel* newFile = nullptr;
  // Told of the write of the new contents, as DosFile's writes are.
  DosWriteObserver* observer = nullptr;
};

// Writes bytes as the new contents of hostPath. When hostPath is a symbolic
// link, the link's target is replaced (the link stays a link). The new file
// keeps the old one's permission bits, and its owner and group where the
// process may set them; a file that did not exist gets the options' model.
// On any failure the old file is left as it was and nothing new is left
// behind, except after a failed directory flush, when the rename has already
// happened.
ReplaceResult ReplaceFile(const std::string& hostPath, std::span<const uint8_t> bytes,
                          const ReplaceOptions& options = {});

}  // namespace tw
