// The door's start-up: everything the call needs is read, the line opened, the
// banner shown, the work directory prepared, and the command loop entered.
#pragma once

#include <cstdint>

namespace tw {

struct DoorCall;

// Runs the whole call; ends by throwing CallEnd (logoff or a fatal exit).
[[noreturn]] void DoorMain(DoorCall& call);
// Reads PCBOARD.DAT, USERS.SYS, TARNWICK.DAT, TARNWICK.CFG and PCBOARD.SYS
// from the start directory and sets up the call from them; a failure ends the run.
void ReadCallFiles(DoorCall& call);
// The CRC-16 name code of a network sysop, two blanks for everyone else.
uint16_t NameCheckCode(const DoorCall& call);

}  // namespace tw
