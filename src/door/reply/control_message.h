// Replies addressed to the door itself (TARNWICK, QMAIL, TOMCAT), as offline
// readers send them to change the caller's selection without a call: ADD,
// YOURS (YA: and ALL), DROP with an optional pointer, and B, F, O ON/OFF for
// the bulletin scan, the new-files scan and the caller's own messages. The
// changes stay in memory; the upload saves them with the caller's record.
#pragma once

#include <string>

#include "door/download/control_commands.h"

namespace tw {

struct DoorCall;
struct ReplyHeader;

// The row of kControlCommands a subject's first word names, or nullptr.
const ControlCommand* FindControlCommand(const std::string& word);

void HandleControlMessage(DoorCall& call, const ReplyHeader& reply);

}  // namespace tw
