// The records of a ZIP archive as DOS offline readers expect it: no data
// descriptors, no extra fields, no comments, no ZIP64, names as the DOS work
// directory holds them, times in DOS form.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace tw {

inline constexpr size_t kZipLocalHeaderSize = 30;
inline constexpr size_t kZipCentralHeaderSize = 46;
inline constexpr size_t kZipEndRecordSize = 22;
inline constexpr uint16_t kZipStored = 0;
inline constexpr uint16_t kZipDeflated = 8;
// Past these an archive needs ZIP64, which DOS readers do not know.
inline constexpr uint64_t kZipMaxOffset = 0xFFFFFFFFu;
inline constexpr size_t kZipMaxMembers = 0xFFFF;

struct ZipMember {
  std::string name;  // an upper-case 8.3 DOS name, no path
  uint16_t method = kZipDeflated;
  uint16_t dosTime = 0;
  uint16_t dosDate = 0;
  uint32_t crc = 0;
  uint32_t compressedSize = 0;
  uint32_t size = 0;
  uint32_t localHeaderOffset = 0;  // central directory only
};

// The local header that goes before the member's data; its name follows it.
std::string EncodeZipLocalHeader(const ZipMember& m);
// The member's entry of the central directory, name included.
std::string EncodeZipCentralHeader(const ZipMember& m);
// The end of the central directory.
std::string EncodeZipEndRecord(uint16_t members, uint32_t centralSize, uint32_t centralOffset);

// The DOS date and time of a moment in local time: 2-second steps, and
// 1980-01-01 00:00 for anything earlier (DOS has nothing before).
struct DosDateTime {
  uint16_t date = 0;
  uint16_t time = 0;
};
DosDateTime ToDosDateTime(time_t when);

// A name DOS readers take as it is: 1 to 8 characters, optionally a dot and
// 1 to 3 more, upper-case letters, digits and the DOS punctuation, no path.
bool IsDosMemberName(std::string_view name);

}  // namespace tw
