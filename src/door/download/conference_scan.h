// One conference's part of a packet: the new messages of its message base
// that are meant for the caller go to MESSAGES.DAT with their index records
// ("%03d.NDX" and PERSONAL.NDX), the caller's pointer advances in memory, and
// the progress line under the packet's column heading is printed.
#pragma once

#include <cstdint>

#include "shared/message_header.h"

namespace tw {

struct DoorCall;

// Why a message goes into the packet.
enum MessageSelection : int {
  kNotSelected = 0,
  kGeneralMail = 1,   // mail the caller may read: the conference's index only
  kPersonalMail = 2,  // addressed to the caller by name: PERSONAL.NDX too, marked received
  kGroupMail = 3,     // addressed to a group the caller is in: PERSONAL.NDX too, addressee rewritten
};

// Decides for one message; for kGroupMail the addressee becomes the caller's
// blank-padded name. level is the caller's level in the conference.
int SelectMessage(DoorCall& call, int level, int conference, MessageHeader& header);

// Packs at most limit messages of the conference into the open packet
// files; returns the number packed. A message base that cannot be opened
// ends the call.
int32_t ScanConference(DoorCall& call, int conference, int32_t limit);

}  // namespace tw
