// The V command: the caller's packet statistics and settings, read only.
#pragma once

namespace tw {

struct DoorCall;

void ShowStatus(DoorCall& call);

}  // namespace tw
