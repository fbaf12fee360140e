// The pointer file in the work directory: the caller's last-read pointers,
// one little-endian signed 32-bit value per conference area, in conference
// order. Written when a packet is built, read back when it has been
// delivered (or when a reply packet brings one).
#pragma once

#include <string_view>

namespace tw {

struct DoorCall;

inline constexpr int kPointerRecordSize = 4;

// Writes the pointers as they stand in memory (conference areas x 4
// bytes), replacing any earlier file. False when it cannot be written.
bool WritePointerFile(DoorCall& call);

// Reads as many pointers as the caller has conference areas into the
// caller's data. A missing file changes nothing; a short one only the
// pointers it holds whole. False when there was no file to read.
bool LoadPointerFile(DoorCall& call);
// The same from the file of that name in the work directory (a reply
// packet's, whatever case its name came in).
bool LoadPointerFile(DoorCall& call, std::string_view name);

}  // namespace tw
