// The sysop's status bar on the bottom two rows of the local screen; never
// sent to the caller.
#pragma once

#include <string>

namespace tw {

struct DoorCall;

// The 160 characters of the two rows.
std::string BuildStatusLine(DoorCall& call);
void DrawStatusLine(DoorCall& call);

}  // namespace tw
