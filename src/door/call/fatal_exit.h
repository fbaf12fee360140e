// The door's way out after a fatal error: the line is closed if it was
// opened, and the run ends with exit code 255 (or the code given).
#pragma once

#include <string_view>

#include "shared/failure.h"

namespace tw {

struct DoorCall;

[[noreturn]] void FatalExit(DoorCall& call, int exitCode = kExitFatal);
// Shows a start-up failure on the local screen (and on standard error when
// there is no screen), then takes the fatal exit with its code.
[[noreturn]] void FailStartup(DoorCall& call, const Failure& failure);

}  // namespace tw
