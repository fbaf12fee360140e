/*
 * Decides for each conference whether the caller may use it, counts the usable ones, and then
 * adjusts the caller's flag byte to match. Access is settled first in working field 0, because the
 * configured rules apply only to usable conferences. An unusable one loses its selection and mail
 * flags but keeps the priority bit.
 */
#include "door/conference_access.h"

#include "door/door_call.h"

namespace tw {

void SetUpConferenceAccess(DoorCall& call) {
  HostUserData& user = call.user;
  call.state.usableConferences = 0;
  // Working field 0 starts from the host's "registered in" field.
  for (int i = 0; i < user.conferenceAreas(); ++i) {
    if (user.HostBit(0, i)) user.SetWorkBit(0, i, true);
  }
  const bool netSysop = user.tpa.netSysop();
  const bool newToDoor = !user.tpa.usedDoor();
  for (int i = 0; i < user.conferenceAreas(); ++i) {
    const ConferenceInfo& conf = call.conferences->Get(static_cast<unsigned>(i));
    if (conf.isPublic() && user.record.securityLevel() >= conf.joinLevel()) user.SetWorkBit(0, i, true);
    // Must follow the public test, since it takes back access that the security level has just
    // granted.
    if (user.HostBit(1, i) && !user.HostBit(0, i)) user.SetWorkBit(0, i, false);
    uint8_t flags = user.ConferenceFlags(i);
    if (user.WorkBit(0, i)) {
      ++call.state.usableConferences;
      const ConferenceConfig& cc = call.config.ConferenceFor(i);
      if (newToDoor && cc.newUser()) flags |= kConfSelected;
      // Selection is forced on and both mail filters off, other bits staying: 0x0E becomes 0x09.
      // The network sysop is exempt.
      if (cc.force() && !netSysop) flags = static_cast<uint8_t>((flags & ~(kConfSelected | kConfYours | kConfAll)) | kConfSelected);
      if (cc.noYourMail()) flags &= static_cast<uint8_t>(~(kConfYours | kConfAll));
    } else {
      flags &= static_cast<uint8_t>(~(kConfSelected | kConfYours | kConfAll));
    }
    user.SetConferenceFlags(i, flags);
  }
  call.conferences->Release();
}

}  // namespace tw
