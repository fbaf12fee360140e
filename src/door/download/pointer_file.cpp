/*
 * Carries the last-read pointers between the caller's data in memory and a flat file with no
 * header, where a pointer's position alone tells its conference. Both directions size their buffer
 * from the caller's conference area count and move it in one piece.
 */
#include "door/download/pointer_file.h"

#include <vector>

#include "door/call/door_call.h"
#include "platform/dos_file.h"
#include "shared/le.h"

namespace tw {

bool WritePointerFile(DoorCall& call) {
  const HostUserData& user = call.user;
  const int areas = user.header.conferenceAreas;
  std::vector<uint8_t> bytes(static_cast<size_t>(areas) * kPointerRecordSize);
  for (int conf = 0; conf < areas; ++conf) {
    // Conference 3 starts at byte 12.
    le::PutI32(bytes.data() + static_cast<size_t>(conf) * kPointerRecordSize, user.Pointer(conf));
  }
  DosFile file = DosFile::Open(call.fs(), call.identity.PointerFileName(), kOpenWrite | kOpenCreate | kOpenTruncate);
  if (!file) return false;
  // A short write counts as failure.
  bool written = file.Write(bytes.data(), bytes.size()) == static_cast<int64_t>(bytes.size());
  file.Close();
  return written;
}

bool LoadPointerFile(DoorCall& call) { return LoadPointerFile(call, call.identity.PointerFileName()); }

bool LoadPointerFile(DoorCall& call, std::string_view name) {
  DosFile file = DosFile::Open(call.fs(), name, kOpenRead);
  if (!file) return false;
  HostUserData& user = call.user;
  const int areas = user.header.conferenceAreas;
  std::vector<uint8_t> bytes(static_cast<size_t>(areas) * kPointerRecordSize);
  int64_t got = file.ReadFully(bytes.data(), bytes.size());
  file.Close();
  // An incomplete record at the end is dropped: 10 bytes give 2 pointers. A read error gives none,
  // yet the result is still true because the file was opened.
  int whole = got > 0 ? static_cast<int>(got / kPointerRecordSize) : 0;
  for (int conf = 0; conf < whole; ++conf) {
    user.SetPointer(conf, le::I32(bytes.data() + static_cast<size_t>(conf) * kPointerRecordSize));
  }
  return true;
}

}  // namespace tw
