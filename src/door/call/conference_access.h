// Which conferences the caller may use in this call, and the conference rules
// (forced, new-user, no mail-to-you) applied to the caller's flag bytes.
#pragma once

namespace tw {

class ConferenceInfo;
struct DoorCall;

void SetUpConferenceAccess(DoorCall& call);

// The caller's security level in a conference: the host's sysop level where
// the caller is the conference's sysop, else the caller's level plus the
// conference's added level.
int CallerLevelIn(DoorCall& call, int conference, const ConferenceInfo& info);

}  // namespace tw
