// What the sysop can do from the local keyboard during a call: a DOS shell
// (F5) and a chat with the caller (F10).
#pragma once

namespace tw {

struct DoorCall;

void SysopShell(DoorCall& call);
void SysopChat(DoorCall& call);

}  // namespace tw
