/*
 * Builds the headers of a ZIP archive as byte strings and supplies the DOS dates and name check
 * that go with them. The caller writes, in order, each member's local header and its data, then
 * one central header per member, then the end record. The same ZipMember feeds both of its
 * headers, with localHeaderOffset linking the central one back to the local one. Nothing here does
 * file access or compression, so sizes, CRC and offsets must be filled in beforehand.
 */
#include "shared/zip_archive.h"

#include <cstring>

#include "shared/le.h"

namespace tw {

namespace {

// Offsets of the local header.
constexpr size_t kLocSignature = 0, kLocVersionNeeded = 4, kLocFlags = 6, kLocMethod = 8, kLocTime = 10,
                 kLocDate = 12, kLocCrc = 14, kLocCompressed = 18, kLocSize = 22, kLocNameLength = 26,
                 kLocExtraLength = 28;
// The last field is 2 bytes wide, so this ties the offsets to the fixed size of 30 that the
// encoder allocates.
static_assert(kLocExtraLength + 2 == kZipLocalHeaderSize);

// Offsets of a central directory entry.
constexpr size_t kCenSignature = 0, kCenVersionMadeBy = 4, kCenVersionNeeded = 6, kCenFlags = 8, kCenMethod = 10,
                 kCenTime = 12, kCenDate = 14, kCenCrc = 16, kCenCompressed = 20, kCenSize = 24,
                 kCenNameLength = 28, kCenExtraLength = 30, kCenCommentLength = 32, kCenDisk = 34,
                 kCenInternalAttributes = 36, kCenExternalAttributes = 38, kCenLocalOffset = 42;
static_assert(kCenLocalOffset + 4 == kZipCentralHeaderSize);

// Offsets of the end record.
constexpr size_t kEndSignature = 0, kEndDisk = 4, kEndCentralDisk = 6, kEndDiskMembers = 8, kEndMembers = 10,
                 kEndCentralSize = 12, kEndCentralOffset = 16, kEndCommentLength = 20;
static_assert(kEndCommentLength + 2 == kZipEndRecordSize);

// Stored low byte first, so the signatures appear in the archive as "PK" followed by 3 4, 1 2 and
// 5 6.
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignatureValue = 0x06054B50;
// Deflate needs 2.0; made by MS-DOS (host 0) with the same version.
constexpr uint16_t kVersion = 20;
// The archive bit, as DOS sets it on a file just written.
constexpr uint32_t kArchiveAttribute = 0x20;

// The pointer holds only until the string grows, which is why the encoders fill the fixed part
// before they append the name.
uint8_t* At(std::string& s, size_t offset) { return reinterpret_cast<uint8_t*>(s.data()) + offset; }

}  // namespace

std::string EncodeZipLocalHeader(const ZipMember& m) {
  std::string out(kZipLocalHeaderSize, '\0');
  le::PutU32(At(out, kLocSignature), kLocalSignature);
  le::PutU16(At(out, kLocVersionNeeded), kVersion);
  // Flags of 0 also say that no data descriptor follows the data, so the CRC and both sizes have
  // to be final when this header is encoded.
  le::PutU16(At(out, kLocFlags), 0);
  le::PutU16(At(out, kLocMethod), m.method);
  le::PutU16(At(out, kLocTime), m.dosTime);
  le::PutU16(At(out, kLocDate), m.dosDate);
  le::PutU32(At(out, kLocCrc), m.crc);
  le::PutU32(At(out, kLocCompressed), m.compressedSize);
  le::PutU32(At(out, kLocSize), m.size);
  le::PutU16(At(out, kLocNameLength), static_cast<uint16_t>(m.name.size()));
  le::PutU16(At(out, kLocExtraLength), 0);
  return out + m.name;
}

std::string EncodeZipCentralHeader(const ZipMember& m) {
  std::string out(kZipCentralHeaderSize, '\0');
  le::PutU32(At(out, kCenSignature), kCentralSignature);
  le::PutU16(At(out, kCenVersionMadeBy), kVersion);
  le::PutU16(At(out, kCenVersionNeeded), kVersion);
  le::PutU16(At(out, kCenFlags), 0);
  le::PutU16(At(out, kCenMethod), m.method);
  le::PutU16(At(out, kCenTime), m.dosTime);
  le::PutU16(At(out, kCenDate), m.dosDate);
  le::PutU32(At(out, kCenCrc), m.crc);
  le::PutU32(At(out, kCenCompressed), m.compressedSize);
  le::PutU32(At(out, kCenSize), m.size);
  le::PutU16(At(out, kCenNameLength), static_cast<uint16_t>(m.name.size()));
  le::PutU16(At(out, kCenExtraLength), 0);
  le::PutU16(At(out, kCenCommentLength), 0);
  le::PutU16(At(out, kCenDisk), 0);
  le::PutU16(At(out, kCenInternalAttributes), 0);
  le::PutU32(At(out, kCenExternalAttributes), kArchiveAttribute);
  // Counted from the start of the archive to the member's local header, not to its data.
  le::PutU32(At(out, kCenLocalOffset), m.localHeaderOffset);
  return out + m.name;
}

// One member "A.TXT" with 100 compressed bytes takes 30 + 5 + 100 = 135 bytes, so centralOffset is
// 135; its central header makes centralSize 46 + 5 = 51.
std::string EncodeZipEndRecord(uint16_t members, uint32_t centralSize, uint32_t centralOffset) {
  std::string out(kZipEndRecordSize, '\0');
  le::PutU32(At(out, kEndSignature), kEndSignatureValue);
  le::PutU16(At(out, kEndDisk), 0);
  le::PutU16(At(out, kEndCentralDisk), 0);
  // The count on this disk and the total are equal because the archive is a single volume.
  le::PutU16(At(out, kEndDiskMembers), members);
  le::PutU16(At(out, kEndMembers), members);
  le::PutU32(At(out, kEndCentralSize), centralSize);
  le::PutU32(At(out, kEndCentralOffset), centralOffset);
  le::PutU16(At(out, kEndCommentLength), 0);
  return out;
}

DosDateTime ToDosDateTime(time_t when) {
  tm t{};
  // DOS dates start in 1980 and tm_year counts from 1900. Earlier or unconvertible times become 1
  // January 1980, 00:00, since month and day count from 1.
  if (localtime_r(&when, &t) == nullptr || t.tm_year < 80) return {static_cast<uint16_t>((1 << 5) | 1), 0};
  // The year has 7 bits, so 1980 + 127 = 2107 is the last one that fits.
  if (t.tm_year > 80 + 127) {  // the last moment DOS can name
    t.tm_year = 80 + 127, t.tm_mon = 11, t.tm_mday = 31, t.tm_hour = 23, t.tm_min = 59, t.tm_sec = 58;
  }
  DosDateTime d;
  // 15 March 2024 gives (44 << 9) | (3 << 5) | 15 = 22639. The time 14:30:45 gives (14 << 11) |
  // (30 << 5) | 22 = 29654; seconds are stored halved, so 45 reads back as 44.
  d.date = static_cast<uint16_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
  d.time = static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
  return d;
}

bool IsDosMemberName(std::string_view name) {
  // Splits at the first dot, so a second one lands in the extension and fails the character test:
  // "A.B.C" is refused. "README" passes without an extension, but "README." does not.
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3 || (dot != std::string_view::npos && ext.empty())) {
    return false;
  }
  auto ok = [](char c) {
    // Lower case is refused, not converted. The test for '\0' is needed because strchr also finds
    // the terminator of its list.
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr);
  };
  for (char c : base) {
    if (!ok(c)) return false;
  }
  for (char c : ext) {
    if (!ok(c)) return false;
  }
  return true;
}

}  // namespace tw
