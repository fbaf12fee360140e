// Replies addressed to the door itself (TARNWICK, QMAIL, TOMCAT), as offline
// readers send them to change the caller's selection without a call: ADD,
// YOURS (YA: and ALL), DROP with an optional pointer, and B, F, O ON/OFF for
// the bulletin scan, the new-files scan and the caller's own messages; any
// other word is answered with a line saying so. The changes stay in memory;
// the upload saves them with the caller's record.
#pragma once

#include <string>

#include "door/download/control_commands.h"

namespace tw {

struct DoorCall;
struct ReplyHeader;

// The row of kControlCommands a subject's first word names, or nullptr.
const ControlCommand* FindControlCommand(const std::string& word);

// The selection row a TODOOR.EXT AREA letter (a, p, g, D) names, or nullptr.
const ControlCommand* FindAreaCommand(char letter);

void HandleControlMessage(DoorCall& call, const ReplyHeader& reply);

// Whether a FORCE conference follows the request (a control message, as
// readers have always had it) or stays selected for all mail (TODOOR.EXT,
// which asks for a conference's state as the caller may choose it).
enum class ForcedConferences { kFollow, kStay };

// A selection row applied to a conference as a control message applies it,
// for TODOOR.EXT too: nothing for a conference the caller may not use; a
// FORCE conference by forcedRule; the caller sees the line. Whether the
// selection was taken.
bool ApplySelection(DoorCall& call, int conference, const ControlCommand& command, ForcedConferences forcedRule);

}  // namespace tw
