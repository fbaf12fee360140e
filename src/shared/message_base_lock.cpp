/*
 * Opens a message file for writing, locks its lock field and words a lock failure as one line of
 * text.
 */
#include "shared/message_base_lock.h"

namespace tw {

DosFile OpenMessageFileForUpdate(const DosFileSystem& fs, std::string_view messageFile) {
  return DosFile::Open(fs, messageFile, kOpenReadWrite);
}

RecordLockGuard LockMessageBase(const DosFile& messageFile, const HostConfig& host, Clock& clock,
                                const std::function<bool()>& stopWaiting) {
  // The guard works on the caller's descriptor, so messageFile has to stay open for as long as the
  // lock is held.
  return RecordLockGuard(messageFile.fd(), kBaseLockOffset, kBaseLockLength, clock, host.lockRetryTime, stopWaiting);
}

std::string LockErrorLine(const LockFailure& failure, LockStep step) {
  ExtendedError e = failure.Extended();
  return "(" + std::to_string(e.code) + ":" + std::to_string(e.errClass) + ":" + std::to_string(e.action) + ":" +
         std::to_string(e.locus) + ") Error Has Occured During " + (step == LockStep::kLock ? "LOCK" : "UNLOCK") + "!";
}

}  // namespace tw
