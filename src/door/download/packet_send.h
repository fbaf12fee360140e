// The last stage of a packet download: the QWK packet in the work directory
// goes to the caller with the caller's transfer protocol (or, on a local
// login, is copied to a directory), and only a delivered packet makes the
// scan's pointers permanent. Every failure reloads the caller's stored data.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos_path.h"

namespace tw {

struct DoorCall;

// Packet time in tenths of a minute at the call's transfer rate (a rate of
// 0 counts as the slowest, 1).
int64_t PacketTimeTenths(int64_t bytes, uint16_t transferRate);

// The packet name after a delivered packet: its last character K becomes 0,
// any other one the next character.
std::string AdvancePacketName(std::string name);

enum class AfterDownload {
  kStay,
  kGoodbye,  // the call ends after a successful download (a local login is asked no destination)
};

// packet: the packet file's entry (its size is used). 1 when a transfer or
// copy was made, whatever its outcome; 0 when none was attempted or a local
// copy failed.
int SendPacket(DoorCall& call, AfterDownload after, const DirEntry& packet);

}  // namespace tw
