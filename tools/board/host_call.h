// What the host does with the caller's door record around a call, for tests
// and demos that play the host: before the call it copies the door's area of
// the caller's USERS.INF record into USERS.SYS; after it, it folds the door's
// record back. Both go through the shared USERS.INF reader and writer.
#pragma once

#include <string>

#include "platform/dos_path.h"
#include "shared/failure.h"

namespace tw {

// In the node directory (PCBOARD.DAT there names USERS and USERS.INF): the
// caller of USERS.SYS (its header's record number in USERS) gets the door
// record and conference flags that USERS.INF now holds for him. Everything
// else of USERS.SYS stays as it is.
Status HostPrepareNextCall(const DosFileSystem& fs, const std::string& nodeDosDir);

// The reverse after a call: USERS.SYS's door record and conference flags
// are written into the caller's USERS.INF area (only the bytes that differ).
Status HostFoldCallBack(const DosFileSystem& fs, const std::string& nodeDosDir);

}  // namespace tw
