/*
 * Flips one of the caller's two scan flags, but only when the configuration has something for that
 * scan to look at. A change discards the waiting packet, shows the new state and saves the user
 * file; a refusal prints a message and leaves all three alone.
 */
#include "door/commands/scan_toggles.h"

#include "door/call/caller_records.h"
#include "door/call/door_call.h"
#include "door/call/output.h"
#include "door/download/packet_scan.h"

namespace tw {

void ToggleNewFilesScan(DoorCall& call) {
  UserTpaRecord& tpa = call.user.tpa;
  if (!call.config.AnyFileDirectories()) {
    PrintText(call, "\n@X0CSorry, Files are not available!\n");
  } else {
    tpa.SetNewFilesScan(!tpa.NewFilesScan());
    // A packet already waiting was made under the old setting.
    DiscardWaitingPacket(call);
    PrintText(call, tpa.NewFilesScan() ? "\n\n@X0FNew File Scan ON\n" : "\n\n@X0FNew Files Scan OFF\n");
    SaveUserFile(call);
  }
  PrintTextColour(call);
}

void ToggleBulletinScan(DoorCall& call) {
  UserTpaRecord& tpa = call.user.tpa;
  if (!call.config.AnyBulletins()) {
    PrintText(call, "\n@X0CSorry, Bulletins are not available!\n");
  } else {
    tpa.SetBulletinScan(!tpa.BulletinScan());
    DiscardWaitingPacket(call);
    PrintText(call, tpa.BulletinScan() ? "\n\n@X0FBulletin Scan ON\n" : "\n\n@X0FBulletin Scan OFF\n");
    SaveUserFile(call);
  }
  PrintTextColour(call);
}

}  // namespace tw
