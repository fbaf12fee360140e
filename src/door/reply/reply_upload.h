// The U command: the caller's reply packet comes into the work directory
// (received with the caller's protocol, or copied from a directory on a
// local login), is unpacked there with the caller's archiver, and what it
// holds is used: a pointer file restores the caller's pointers, the reply
// message file is imported and posted. The upload is then booked and the
// caller's record written.
//
// Everything in a reply packet is the caller's input: only the packet's own
// name is looked for, only plain files directly in the work directory are
// used, and what arrives and what unpacking writes are bounded by the
// REPLYLIMIT of TARNWICK.CFG.
#pragma once

namespace tw {

struct DoorCall;

void UploadReplies(DoorCall& call);

}  // namespace tw
