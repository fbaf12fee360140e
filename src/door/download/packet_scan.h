// The D command: scans the caller's selected conferences into a new QWK
// packet, shows what was found, asks whether the caller wants it, packs it
// and hands it to the transfer. Pointers move in memory only; they become
// permanent when the transfer succeeds.
#pragma once

#include "door/download/packet_send.h"

namespace tw {

struct DoorCall;

// The scan alone: empties the work directory and writes MESSAGES.DAT, the
// indexes, new files and bulletins for the selected conferences. False when
// the caller aborted it (the stored record is then reloaded).
bool ScanIntoPacket(DoorCall& call, AfterDownload after);

// Deletes the packet an earlier D of this call left waiting: once the
// selection, limits or pointers change it no longer holds what D would pack.
void DiscardWaitingPacket(DoorCall& call);

// option: the second character of the command line ('G' = log off after the download).
void BuildPacket(DoorCall& call, char option);

}  // namespace tw
