// Byte-range record locks between processes, on this machine and on a shared
// network file system: open-file-description locks, so that two opens of the
// same file in one process exclude each other as two DOS nodes would.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/clock.h"

namespace tw {

// The extended error details that DOS reported for a failed lock.
struct ExtendedError {
  int code = 0;      // 33 = lock violation
  int errClass = 0;  // 10 = locked
  int action = 0;    // 2 = delay and retry
  int locus = 0;     // 2 = block device, 3 = network
};

// DOS's details for the errno of a failed lock or unlock.
ExtendedError ExtendedErrorFor(int systemErrno);

// Why a lock or unlock did not happen.
struct LockFailure {
  int systemErrno = 0;
  ExtendedError Extended() const { return ExtendedErrorFor(systemErrno); }
  // Another process held the region (until the retry time ran out).
  bool HeldByAnother() const;
};

// One attempt, without waiting; an interrupted call is repeated. A length
// below 1 is refused (EINVAL) without asking the system, which would take it
// as "to the end of the file".
std::optional<LockFailure> LockRegion(int fd, int64_t offset, int64_t length);
std::optional<LockFailure> UnlockRegion(int fd, int64_t offset, int64_t length);

// How long a lock held by another is waited for, and how often it is tried.
inline constexpr uint32_t kLockRetryIntervalTicks = 9;  // about half a second
inline constexpr uint32_t LockRetryTicks(int retrySeconds) {
  return retrySeconds > 0 ? 18u * static_cast<uint32_t>(retrySeconds) : 0u;
}

// Holds a record lock for its lifetime. The constructor locks, trying again
// every half second while another process holds the region, until
// retrySeconds have passed; any other failure ends the wait at once, and so
// does stopWaiting answering true, which is asked before every retry (the
// call was lost, the host asked the program to stop). A lock that was not
// taken is never released by the guard.
//
// The destructor only unlocks and reports nothing, since it may run while
// unwinding; the normal path calls Unlock() to learn whether that worked.
class RecordLockGuard {
 public:
  RecordLockGuard(int fd, int64_t offset, int64_t length, Clock& clock, int retrySeconds,
                  const std::function<bool()>& stopWaiting = {});
  ~RecordLockGuard();
  RecordLockGuard(RecordLockGuard&& other) noexcept;
  RecordLockGuard& operator=(RecordLockGuard&&) = delete;
  RecordLockGuard(const RecordLockGuard&) = delete;
  RecordLockGuard& operator=(const RecordLockGuard&) = delete;

  bool Held() const { return held_; }
  explicit operator bool() const { return held_; }
  // Why the constructor could not take the lock (empty when it did).
  const std::optional<LockFailure>& failure() const { return failure_; }
  // The wait was ended by stopWaiting, before the retry time ran out.
  bool stopped() const { return stopped_; }
  // Releases the lock now. Empty on success; the guard no longer holds the
  // lock either way (closing the descriptor releases what a failed unlock left).
  std::optional<LockFailure> Unlock();

 private:
  int fd_ = -1;
  int64_t offset_ = 0;
  int64_t length_ = 0;
  bool held_ = false;
  bool stopped_ = false;
  std::optional<LockFailure> failure_;
};

// Whether record locks work in a host directory on this machine: a lock on a
// scratch file there must be seen from a second open of the file
// (F_OFD_GETLK); the file is removed after. Says nothing about other
// machines sharing the directory. Empty when they work, else why not.
std::string ProbeLocalLocks(const std::string& hostDir);

}  // namespace tw
