// Replies addressed to the door itself (TARNWICK, QMAIL, TOMCAT), as offline
// readers send them to change the caller's selection without a call: ADD,
// YOURS (YA: and ALL), DROP with an optional pointer, and B, F, O ON/OFF for
// the bulletin scan, the new-files scan and the caller's own messages. The
// changes stay in memory; the upload saves them with the caller's record.
#pragma once

namespace tw {

struct DoorCall;
struct ReplyHeader;

void HandleControlMessage(DoorCall& call, const ReplyHeader& reply);

}  // namespace tw
