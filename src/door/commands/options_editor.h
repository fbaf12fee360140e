// The W command: the caller's packet options (size limit, messages per
// conference and per packet, own messages, empty packets) on one screen.
// Changes are made in memory, take effect for the rest of the call at once,
// and are saved when the screen is left.
#pragma once

#include <cstdint>

namespace tw {

struct DoorCall;

// The limits of the caller's connect speed.
struct SpeedLimits {
  int32_t defaultPerConf = 0;
  int32_t defaultPerPacket = 0;
  int32_t maxPerConf = 0;
  int32_t maxPerPacket = 0;
};
SpeedLimits LimitsForSpeed(const DoorCall& call);

void EditOptions(DoorCall& call);

}  // namespace tw
