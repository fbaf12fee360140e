// Which conferences the caller may use in this call, and the conference rules
// (forced, new-user, no mail-to-you) applied to the caller's flag bytes.
#pragma once

#include <cstdint>

namespace tw {

struct DoorCall;

// Caller's conference flag byte bits.
inline constexpr uint8_t kConfSelected = 0x01;
inline constexpr uint8_t kConfYours = 0x02;
inline constexpr uint8_t kConfAll = 0x04;
inline constexpr uint8_t kConfPriority = 0x08;

void SetUpConferenceAccess(DoorCall& call);

}  // namespace tw
