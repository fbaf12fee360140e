// The C command: the caller picks one of the sysop's archivers.
#pragma once

namespace tw {

struct DoorCall;

// Lists the named archiver slots, marks the caller's, and takes a number.
// Enter changes and writes nothing; any other answer writes the caller's
// record, changed only when it names an archiver that exists.
void ChooseCompression(DoorCall& call);

}  // namespace tw
