// Every normal way out of the door.
#pragma once

namespace tw {

struct DoorCall;

enum class LogoffMode {
  kGoodbye,  // the call is recorded and the caller hung up
  kQuit,     // back to the host's menus, the caller still on line
};

[[noreturn]] void Logoff(DoorCall& call, LogoffMode mode);
// The ten-second countdown after a download; returns only when cancelled.
void GoodbyeCountdown(DoorCall& call);

}  // namespace tw
