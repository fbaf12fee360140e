/*
 * Works out the usable conferences in a work bit field, then rewrites each conference's flag byte
 * to match. The order of the steps decides the outcome, since later rules override earlier ones.
 */
#include "door/call/conference_access.h"

#include "door/call/door_call.h"

namespace tw {

int CallerLevelIn(DoorCall& call, int conference, const ConferenceInfo& info) {
  if (call.user.HostBit(HostField::kConferenceSysop, conference)) return call.host.sysopLevel;
  return call.user.user.SecurityLevel() + info.AddedLevel();
}

void SetUpConferenceAccess(DoorCall& call) {
  HostUserData& user = call.user;
  call.state.usableConferences = 0;
  // Working field 0 starts from the host's first conference bit field.
  user.OrHostFieldIntoWorkField(HostField::kRegistered, WorkField::kUsable);
  const bool netSysop = user.tpa.NetSysop();
  const bool newToDoor = !user.tpa.UsedDoor();
  for (int i = 0; i < static_cast<int>(user.header.conferenceAreas); ++i) {
    ConferenceInfo conf = call.conferences->GetConference(i);
    if (conf.IsPublic() && user.user.SecurityLevel() >= conf.JoinLevel()) user.SetWorkBit(WorkField::kUsable, i);
    // Registration outweighs expulsion: only a caller who is expelled and not registered loses the
    // conference, even a public one.
    if (user.HostBit(HostField::kExpelled, i) && !user.HostBit(HostField::kRegistered, i))
      user.ClearWorkBit(WorkField::kUsable, i);
    uint8_t flags = user.ConferenceFlags(i);
    if (user.WorkBit(WorkField::kUsable, i)) {
      ++call.state.usableConferences;
      ConferenceConfig cc = call.config.ConferenceFor(static_cast<size_t>(i));
      if (newToDoor && cc.NewUserConference()) flags |= kConfSelected;
      // Forcing replaces the caller's own choice with plain selection, except for a net sysop,
      // whose flags stay.
      if (cc.ForceConference() && !netSysop)
        flags = static_cast<uint8_t>((flags & ~(kConfSelected | kConfOnlyToYou | kConfToAll)) | kConfSelected);
      // Comes after the rules that select, and leaves kConfSelected alone, so a forced conference
      // stays selected.
      if (!cc.YourMailAllowed()) flags &= static_cast<uint8_t>(~(kConfOnlyToYou | kConfToAll));
    } else {
      flags &= static_cast<uint8_t>(~(kConfSelected | kConfOnlyToYou | kConfToAll));
    }
    user.SetConferenceFlags(i, flags);
  }
  call.conferences->Release();
}

}  // namespace tw
