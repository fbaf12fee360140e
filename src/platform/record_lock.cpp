/*
 * Places and drops write locks on byte ranges of a file, and maps a failed call's errno to DOS
 * error details. Locking and unlocking share one non-waiting fcntl helper; the guard's constructor
 * supplies the waiting by calling it in a loop, and held_ decides whether the destructor or Unlock
 * has anything to release. The probe uses the same lock call on a scratch file and checks the
 * result through a second open.
 */
#include "platform/record_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace tw {

namespace {

std::optional<LockFailure> SetLock(int fd, int64_t offset, int64_t length, short type) {
  if (length < 1 || offset < 0) return LockFailure{EINVAL};
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = length;
  fl.l_pid = 0;  // required for OFD locks
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return std::nullopt;
    if (errno != EINTR) return LockFailure{errno};
  }
}

}  // namespace

ExtendedError ExtendedErrorFor(int systemErrno) {
  switch (systemErrno) {
    case EAGAIN:
    case EACCES:
      return {33, 10, 2, 2};  // lock violation: locked, retry later
    case EBADF:
      return {6, 7, 4, 1};  // invalid handle: application error
    case ENOLCK:
      return {36, 1, 2, 3};  // sharing buffer exceeded: out of resource
    default:
      return {31, 13, 4, 1};  // general failure
  }
}

bool LockFailure::HeldByAnother() const { return systemErrno == EAGAIN || systemErrno == EACCES; }

std::optional<LockFailure> LockRegion(int fd, int64_t offset, int64_t length) {
  return SetLock(fd, offset, length, F_WRLCK);
}

std::optional<LockFailure> UnlockRegion(int fd, int64_t offset, int64_t length) {
  return SetLock(fd, offset, length, F_UNLCK);
}

RecordLockGuard::RecordLockGuard(int fd, int64_t offset, int64_t length, Clock& clock, int retrySeconds,
                                 const std::function<bool()>& stopWaiting)
    : fd_(fd), offset_(offset), length_(length) {
  const uint32_t start = clock.Ticks();
  // With retrySeconds at 5 this is 90 ticks, so about ten retries 9 ticks apart; at 0 or below it
  // is 0 and a single attempt is made.
  const uint32_t patience = LockRetryTicks(retrySeconds);
  for (;;) {
    failure_ = LockRegion(fd_, offset_, length_);
    if (!failure_) {
      held_ = true;
      return;
    }
    // Time is checked before stopWaiting is asked, so stopped_ means that patience was left;
    // failure_ then still holds the last refusal.
    if (!failure_->HeldByAnother() || clock.Ticks() - start >= patience) return;
    if (stopWaiting && stopWaiting()) {
      stopped_ = true;
      return;
    }
    clock.SleepMs(static_cast<int>(TicksToMs(kLockRetryIntervalTicks)));
  }
}

RecordLockGuard::~RecordLockGuard() {
  if (held_) UnlockRegion(fd_, offset_, length_);
}

// The source gives up held_, so the lock is not released twice. The descriptor is borrowed: the
// guard never closes it.
RecordLockGuard::RecordLockGuard(RecordLockGuard&& other) noexcept
    : fd_(other.fd_),
      offset_(other.offset_),
      length_(other.length_),
      held_(std::exchange(other.held_, false)),
      stopped_(other.stopped_),
      failure_(other.failure_) {}

std::optional<LockFailure> RecordLockGuard::Unlock() {
  if (!held_) return std::nullopt;
  // Cleared first, so a failed unlock is not tried again by the destructor.
  held_ = false;
  return UnlockRegion(fd_, offset_, length_);
}

std::string ProbeLocalLocks(const std::string& hostDir) {
  std::string path = hostDir + (hostDir.ends_with('/') ? "" : "/") + ".TWLOCK-XXXXXX";
  int held = mkostemp(path.data(), O_CLOEXEC);
  if (held < 0) return std::string("no scratch file can be made there: ") + std::strerror(errno);
  std::string why;
  int other = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (other < 0) {
    why = std::string("the scratch file cannot be opened again: ") + std::strerror(errno);
  } else if (std::optional<LockFailure> failed = LockRegion(held, 0, 1)) {
    why = std::string("a lock cannot be taken: ") + std::strerror(failed->systemErrno);
  } else {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    // The kernel sets l_type to F_UNLCK when nothing would block this lock, so F_WRLCK still
    // standing afterwards means that the lock on held was seen.
    if (fcntl(other, F_OFD_GETLK, &fl) != 0) {
      why = std::string("a lock cannot be asked about: ") + std::strerror(errno);
    } else if (fl.l_type != F_WRLCK) {
      why = "a lock taken through one open is not seen through another";
    }
  }
  unlink(path.c_str());
  if (other >= 0) close(other);
  close(held);
  return why;
}

}  // namespace tw
