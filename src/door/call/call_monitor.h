// The watch over the call: every wait for the caller goes through GetKey,
// which also checks keyboard inactivity, time left, carrier and the sysop's
// keys, and refreshes the status bar once a minute.
#pragma once

#include <cstdint>

namespace tw {

struct DoorCall;

// Cancels a packet scan and the goodbye countdown.
inline constexpr int kCtrlK = 11;
// How long the goodbye countdown waits for H or Ctrl-K (the prompt says 10
// seconds). Its own value: the output drain's kLogoffDrainTicks is 182.
inline constexpr uint32_t kGoodbyeTicks = 180;
// Minutes of the day wrap at midnight.
inline constexpr int kMinutesPerDay = 1440;

uint32_t ReadTicks(DoorCall& call);
// Waits (sleeping, not spinning) until n ticks have passed.
void WaitTicks(DoorCall& call, uint32_t n);
// inputDeadline := now + the host's keyboard timeout.
void ArmInputDeadline(DoorCall& call);
// One key from the local keyboard or the line; 0 when none is waiting.
int GetKey(DoorCall& call);
// GetKey that waits briefly when nothing arrived; for wait loops.
int PollKey(DoorCall& call);
// Waits up to ms for a key from the caller or the sysop, a hang-up, or room
// on the line while output is queued, watching the descriptors rather than
// sleeping blind; true when one of them is ready. Fakes without descriptors
// sleep the whole time.
bool WaitForCallOrKeys(DoorCall& call, int ms);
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
// While the end of the call is held, the loss is only noted and nothing more
// goes to the line; the call ends when the hold is released.
void CheckCarrier(DoorCall& call);

// True when the call is to end as for a lost carrier: the line has lost it
// (or was lost while the end was held) or the host asked the door to stop.
// Only asks; for waits that must give up (a message base's lock), which then
// leave the ending to CheckCarrier.
bool CallEnding(DoorCall& call);

// Holds the end of the call for work that must run to its end once begun.
// Release() ends the call as for a lost carrier if the line was lost (or the
// host asked the door to stop) meanwhile; the destructor only lets go (the
// call is already unwinding).
class CallEndHold {
 public:
  explicit CallEndHold(DoorCall& call);
  ~CallEndHold();
  CallEndHold(const CallEndHold&) = delete;
  CallEndHold& operator=(const CallEndHold&) = delete;
  void Release();

 private:
  DoorCall& call_;
  bool held_ = true;
};

[[noreturn]] void KeyboardTimeout(DoorCall& call);
[[noreturn]] void CarrierLost(DoorCall& call);
[[noreturn]] void ForcedLogoff(DoorCall& call);

}  // namespace tw
