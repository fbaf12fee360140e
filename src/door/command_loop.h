// The door's prompt: menu, command, run it, and again, until logoff.
#pragma once

namespace tw {

struct DoorCall;

[[noreturn]] void CommandLoop(DoorCall& call, bool newsShown);
// One command line as typed (up to two characters); false when it was not a command.
bool RunCommand(DoorCall& call, char c, char c2);

void ShowHelp(DoorCall& call);
void PageSysop(DoorCall& call);

}  // namespace tw
