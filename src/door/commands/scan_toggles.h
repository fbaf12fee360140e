// The F and B commands: the caller's new-files and bulletin scans on or off.
// Each exists only when the configuration selects something for it.
#pragma once

namespace tw {

struct DoorCall;

void ToggleNewFilesScan(DoorCall& call);
void ToggleBulletinScan(DoorCall& call);

}  // namespace tw
