// The packet's personal mail marked received in the host's bases: recorded
// by the scan, applied when the packet is delivered (remote or local, with the
// pointer update), dropped when the packet is deleted (refused, cleared, at
// logoff). A packet that fails to reach the caller marks nothing, and one left
// in the work directory for the next D keeps its marks until it is delivered.
#pragma once

namespace tw {

struct DoorCall;

// Marks every recorded message of the delivered packet, one base at a time
// under its lock, then reports in the caller log what could not be done.
void ApplyReceivedMarks(DoorCall& call);
void DropReceivedMarks(DoorCall& call);

}  // namespace tw
