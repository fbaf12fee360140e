// The R command: sets the last-read pointers of every selected conference
// back by a number of messages from the high message number, so that the
// next packet brings those messages again.
#pragma once

namespace tw {

struct DoorCall;

void ResetPointers(DoorCall& call);

}  // namespace tw
