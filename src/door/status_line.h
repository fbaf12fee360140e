// The sysop's status bar on the bottom two rows of the local screen; never
// sent to the caller.
#pragma once

#include <string>

namespace tw {

struct DoorCall;

// The 160 characters of the two rows.
std::string BuildStatusLine(DoorCall& call);
void DrawStatusLine(DoorCall& call);

// "2.00", a sharp s used as a beta sign, "27b".
inline constexpr char kVersionText[] =
    "2.00\xE1"
    "27b";

}  // namespace tw
