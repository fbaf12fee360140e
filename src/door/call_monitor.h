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
int MinutesLeft(DoorCall& call, bool quiet);

[[noreturn]] void KeyboardTimeout(DoorCall& call);
[[noreturn]] void CarrierLost(DoorCall& call);
[[noreturn]] void ForcedLogoff(DoorCall& call);

// BIOS codes of the sysop keys (scan code high, ASCII low).
namespace sysop_key {
inline constexpr uint16_t kEsc = 0x011B;
inline constexpr uint16_t kAltH = 0x2300;
inline constexpr uint16_t kAltX = 0x2D00;
inline constexpr uint16_t kAltN = 0x3100;
inline constexpr uint16_t kF5 = 0x3F00;
inline constexpr uint16_t kF8 = 0x4200;
inline constexpr uint16_t kF10 = 0x4400;
inline constexpr uint16_t kAltF1 = 0x6800;
inline constexpr uint16_t kAltF2 = 0x6900;
}  // namespace sysop_key

}  // namespace tw
