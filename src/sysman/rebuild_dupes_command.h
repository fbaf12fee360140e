// `sysman rebuild-dupes`: the duplicate-index rebuild without a screen, for a
// cron job run in the node directory with the drive variables set.
#pragma once

#include <cstdio>

#include "platform/clock.h"
#include "platform/dos_path.h"

namespace tw {

// Prints the progress lines to out and what stops the run to err. Exit code:
// 0 when every conference with duplicate checking was rebuilt, 1 when any
// failed (the others are still built), 3 without PCBOARD.DAT and 1 without
// TARNWICK.DAT.
int RunRebuildDupes(const DosFileSystem& fs, Clock& clock, std::FILE* out, std::FILE* err);

}  // namespace tw
