// The lock every program takes before it changes a message base: a record
// lock on the 6-byte lock field at offset 16 of the message file, tried every
// half second for the lock retry time of PCBOARD.DAT. Readers take none, so
// a writer also orders its writes for them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/record_lock.h"
#include "shared/host_config.h"

namespace tw {

inline constexpr int64_t kBaseLockOffset = 16;
inline constexpr int64_t kBaseLockLength = 6;

// Opens a message file for changing it: read-write, with no read-only
// fallback, since a write lock on a read-only descriptor always fails.
DosFile OpenMessageFileForUpdate(const DosFileSystem& fs, std::string_view messageFile);

// Locks the lock field of an open message file, waiting up to the host's
// lock retry time while another node holds it, unless stopWaiting says
// otherwise at a retry. Check Held(); release with Unlock() on the normal
// path to hear about a failed unlock.
RecordLockGuard LockMessageBase(const DosFile& messageFile, const HostConfig& host, Clock& clock,
                                const std::function<bool()>& stopWaiting = {});

enum class LockStep { kLock, kUnlock };

// "(%d:%d:%d:%d) Error Has Occured During LOCK!" (or UNLOCK): DOS's extended
// error code, class, action and locus of the failure.
std::string LockErrorLine(const LockFailure& failure, LockStep step);

}  // namespace tw
