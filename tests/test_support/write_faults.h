// Writes that fail part way, as on a full disk (ENOSPC) or past a file-size
// limit (EFBIG), through the file system's write observer: the write numbered
// failAt fails, with half its bytes stored when partWay; with diskFull every
// later write that would grow its file fails too, while writes inside a file
// still work, as on a real full disk; with everyLater every later write fails
// (a disk gone bad).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "platform/dos_file.h"

namespace tw {

struct WriteFaults : DosWriteObserver {
  int failAt = 0;  // 0: none fails
  int systemErrno = ENOSPC;
  bool partWay = false;
  bool diskFull = false;
  bool everyLater = false;
  // When set, only writes whose descriptor it accepts are counted and failed.
  std::function<bool(int fd)> only;
  int seen = 0;
  int failed = 0;

  std::optional<WriteFault> OnWrite(int fd, const void*, size_t size, int64_t offset) override {
    if (only && !only(fd)) return std::nullopt;
    ++seen;
    if (failAt == 0 || seen < failAt) return std::nullopt;
    if (seen > failAt && !everyLater && !(diskFull && Grows(fd, size, offset))) return std::nullopt;
    ++failed;
    return WriteFault{partWay ? size / 2 : 0, systemErrno};
  }

  static bool Grows(int fd, size_t size, int64_t offset) {
    struct stat st;
    if (fstat(fd, &st) != 0) return true;
    const int64_t at = offset >= 0 ? offset : static_cast<int64_t>(lseek(fd, 0, SEEK_CUR));
    return (fcntl(fd, F_GETFL) & O_APPEND) || at + static_cast<int64_t>(size) > st.st_size;
  }
};

}  // namespace tw
