// The watch over the call: every wait for the caller goes through GetKey,
// which also checks keyboard inactivity, time left, carrier and the sysop's
// keys, and refreshes the status bar once a minute.
#pragma once

#include <cstdint>

namespace tw {

struct DoorCall;

uint32_t ReadTicks(DoorCall& call);
// Waits (sleeping, not spinning) until n ticks have passed.
void WaitTicks(DoorCall& call, uint32_t n);
// inputDeadline := now + the host's keyboard timeout.
void ArmInputDeadline(DoorCall& call);
// One key from the local keyboard or the line; 0 when none is waiting.
int GetKey(DoorCall& call);
// GetKey that sleeps briefly when nothing arrived; for wait loops.
int PollKey(DoorCall& call);
int MinutesUsed(DoorCall& call);
int MinutesToEvent(DoorCall& call);

enum class TimeWarnings {
  kShow,  // the event notice and the last minutes' warnings
  kQuiet,
};

// Ends the call when no time is left.
int MinutesLeft(DoorCall& call, TimeWarnings warnings);

// Ends the call as a lost carrier when the line has lost it or the host has
// asked the door to stop (SIGTERM, SIGINT); nothing once logoff has begun.
void CheckCarrier(DoorCall& call);

[[noreturn]] void KeyboardTimeout(DoorCall& call);
[[noreturn]] void CarrierLost(DoorCall& call);
[[noreturn]] void ForcedLogoff(DoorCall& call);

}  // namespace tw
