// What the host does with the caller's door record around a call, for tests
// and demos that play the host: before the call it copies the door's area of
// the caller's USERS.INF record into USERS.SYS; after it, it folds the door's
// record back. Both go through the shared USERS.INF reader and writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// What PCBoard keeps in its own records and this board's USERS does not hold
// is kept by the board tools in the host's home directory: the caller's
// USERS.SYS parts (user record, pointers, conference bit fields) in
// "<home>HOST\Unnnn\USERS.SYS" (nnnn the record in USERS), and each node's
// drop file as the host starts a call there in "<home>HOST\<node dir>\PCBOARD.SYS".
std::string HostCallerStore(std::string_view homeDosDir, int record);
std::string HostNodeStore(std::string_view homeDosDir, std::string_view nodeDosDir);

// What the host does when the door returns: when USERS.SYS says it was
// updated, the caller's record, pointers and bit fields go into the caller's
// store and the door record and conference flags into USERS.INF. `folded` is
// false when USERS.SYS was not updated (nothing is written then).
Status HostFoldBack(const DosFileSystem& fs, const std::string& nodeDosDir, bool& folded);

// The next call on the node: a fresh PCBOARD.SYS from the node's store, the
// logon at `now` (seconds since 1970, local time), and a fresh USERS.SYS from
// the caller's store with his door record and flags from USERS.INF. With
// guestOnly, a drop file for the sysop (record 1) or a caller whose door
// record makes him a network sysop is refused, and nothing is written.
Status HostStartNextCall(const DosFileSystem& fs, const std::string& nodeDosDir, int64_t now,
                         bool guestOnly = false);

}  // namespace tw
