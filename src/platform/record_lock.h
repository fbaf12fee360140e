// Byte-range record locks between processes, on this machine and on a shared
// network file system: open-file-description locks, so that two opens of the
// same file in one process exclude each other as two DOS nodes would.
#pragma once

#include <cstdint>

namespace tw {

// The extended error details that DOS reported for a failed lock.
struct ExtendedError {
  int code = 0;      // 33 = lock violation
  int errClass = 0;  // 10 = locked
  int action = 0;    // 2 = delay and retry
  int locus = 0;     // 2 = block device, 3 = network
  int systemErrno = 0;
};

struct LockResult {
  bool ok = false;
  ExtendedError error;
};

// Locks (unlock false) or unlocks the bytes [offset, offset + length) of an
// open descriptor without waiting.
LockResult LockRegion(int fd, int64_t offset, int64_t length, bool unlock);

}  // namespace tw
