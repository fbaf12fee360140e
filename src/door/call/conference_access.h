// Which conferences the caller may use in this call, and the conference rules
// (forced, new-user, no mail-to-you) applied to the caller's flag bytes.
#pragma once

namespace tw {

struct DoorCall;

void SetUpConferenceAccess(DoorCall& call);

}  // namespace tw
