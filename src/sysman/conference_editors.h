// Per-conference settings: network, flags and the days duplicate records are
// kept, one page of 28 conferences at a time or for a range at once.
#pragma once

#include "sysman/manager_session.h"

namespace tw {

void ConferencesIndividually(ManagerSession& session);
void ConferencesByRange(ManagerSession& session);

// The range editor's answers, as typed.
struct RangeAnswers {
  std::string first = "0", last = "0";
  std::string adjustNetwork = "N", adjustFlags = "N", flags, adjustDays = "N", days = "0", action = "A";
};
// Applies them to the configuration (the range network is the one picked);
// false when the range is refused and nothing changed.
bool ApplyRange(const RangeAnswers& answers, int rangeNetwork, int highestConference, DoorConfig& config);

}  // namespace tw
