// DOOR32.SYS, the drop file most Linux BBS hosts write beside (or instead of)
// PCBOARD.SYS: one value a line. The door takes only the line from it (line 1
// the line type, line 2 its handle, on Linux a descriptor number); the call
// itself is PCBOARD.SYS's and USERS.SYS's.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/dos_path.h"
#include "shared/failure.h"

namespace tw {

inline constexpr char kDoor32FileName[] = "DOOR32.SYS";
inline constexpr size_t kDoor32FileMax = 4096;  // real ones hold a few hundred bytes

enum class Door32LineType { kLocal = 0, kSerial = 1, kTelnet = 2 };

struct Door32File {
  Door32LineType lineType = Door32LineType::kLocal;
  int handle = 0;  // a descriptor number, 0 to 9999999
};

// The text of the file. Lines end in LF or CR LF, with blanks around the
// values ignored; line 1 must be 0, 1 or 2 and line 2 plain digits. A
// failure's text says what is wrong, for the caller log.
Status DecodeDoor32File(std::string_view text, Door32File& out);

// DOOR32.SYS in the current directory (any case of the name).
Status ReadDoor32File(const DosFileSystem& fs, Door32File& out);

}  // namespace tw
