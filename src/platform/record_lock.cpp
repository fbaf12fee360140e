#include "platform/record_lock.h"

#include <fcntl.h>

#include <cerrno>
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
  const uint32_t patience = LockRetryTicks(retrySeconds);
  for (;;) {
    failure_ = LockRegion(fd_, offset_, length_);
    if (!failure_) {
      held_ = true;
      return;
    }
    if (!failure_->HeldByAnother() || clock.Ticks() - start >= patience) return;
    if (stopWaiting && stopWaiting()) {
      stopped_ = true;
      return;
    }
    clock.SleepMs(kLockRetryIntervalMs);
  }
}

RecordLockGuard::~RecordLockGuard() {
  if (held_) UnlockRegion(fd_, offset_, length_);
}

RecordLockGuard::RecordLockGuard(RecordLockGuard&& other) noexcept
    : fd_(other.fd_),
      offset_(other.offset_),
      length_(other.length_),
      held_(std::exchange(other.held_, false)),
      stopped_(other.stopped_),
      failure_(other.failure_) {}

std::optional<LockFailure> RecordLockGuard::Unlock() {
  if (!held_) return std::nullopt;
  held_ = false;
  return UnlockRegion(fd_, offset_, length_);
}

}  // namespace tw
