// The built-in compression method: the packet's ZIP written by the door
// itself, with Deflate on several cores (shared/parallel_deflate.h), as a
// sysop's archiver command would write it for DOS readers.
#pragma once

#include <string_view>

#include "shared/zip_packer.h"

namespace tw {

struct DoorCall;

// Deflate level: the lowest whose archives came out no larger than those of
// `7zz a -tzip -mx=1`, the shipped external command (docs/benchmarks.md).
inline constexpr int kInternalPackLevel = 5;

// Packs every file of the work directory into `archiveName` there, shown in
// the output window as an external archiver is. 0 when the archive is whole,
// else non-zero as a failing archiver's status (with a caller-log line).
// The call monitor watches carrier and time meanwhile; threads at most
// `threads` (0: DefaultPackThreads()).
int PackInternally(DoorCall& call, std::string_view archiveName, std::string_view title, int threads = 0);

}  // namespace tw
