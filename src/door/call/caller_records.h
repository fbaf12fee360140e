// The caller's records in USERS.SYS as the door keeps them: reloaded to drop
// unsaved changes, saved after every change. A file that cannot be read or
// written back ends the call through the fatal exit.
#pragma once

namespace tw {

struct DoorCall;

void ReloadUserFile(DoorCall& call);
void SaveUserFile(DoorCall& call);

}  // namespace tw
