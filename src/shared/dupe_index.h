// The duplicate index of a conference, "<message file>.MDX": one entry per
// recently posted message, used by the door to refuse a reply it has already
// posted and rebuilt by the manager from the message base. Both programs use
// this one hash, separator and day count, so a rebuilt index holds for every
// message the hash the door computes for the same reply.
//
// File format: no header, a run of 6-byte entries in the order they were
// added (oldest first), every number little-endian:
//
//   0 u16  day number of the message's date (DayNumber, days since 1900)
//   2 u32  DupeHash of the message
//
// A trailing partial entry (a size that is not a multiple of 6) is not an
// entry: it is skipped when reading, overwritten by the next append and gone
// after the next rewrite.
//
// Rules for the programs that change an index, all under the message-base
// lock of its conference (message_base_lock.h):
//   - a new entry is appended in place (AppendDupeEntry), so the next reply
//     and the next node see it at once;
//   - dropping entries rewrites the file whole (RewriteDupeIndex): a new file
//     beside it renamed over it, mode and group kept, file and directory
//     flushed, so a crash never leaves half an index;
//   - an index is always read whole (ReadDupeIndex), however long, and a
//     rewrite is given every entry that is to stay: nothing unread is lost.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/file_replace.h"

namespace tw {

inline constexpr size_t kDupeEntrySize = 6;

struct DupeEntry {
  uint16_t day = 0;
  uint32_t hash = 0;
  bool operator==(const DupeEntry&) const = default;
};

std::array<uint8_t, kDupeEntrySize> EncodeDupeEntry(const DupeEntry& e);
DupeEntry DecodeDupeEntry(const uint8_t* p);  // kDupeEntrySize bytes

// "%s.MDX" of the conference's message file.
std::string DupeIndexFileName(std::string_view messageFile);

// ---------------------------------------------------------------- the hash

// The tag-line separator: a QWK line end followed by a line that starts with
// three hyphens ("---", "--- Reader v1.0", "---- cut").
inline constexpr uint8_t kQwkLineEnd = 0xE3;
inline constexpr std::array<uint8_t, 4> kTagLineSeparator = {kQwkLineEnd, '-', '-', '-'};
// Every name field enters the hash at this width, blank-padded as stored.
inline constexpr size_t kDupeNameField = 25;

// Where the hashed text ends: at the last QWK line end before the tag-line
// separator (at the separator's own line end), or at the last line end of a
// text without one; a text without any line end is hashed whole. So the
// blank padding of the last block and a tag line never enter the hash.
size_t DupeTextCutPoint(std::span<const uint8_t> text);

// CRC-32 (reflected 0xEDB88320, start 0, no final inversion) over the
// addressee, sender and subject, each as its 25-byte field (a shorter value
// is blank-padded, a longer one cut), then the text up to its cut point.
uint32_t DupeHash(std::string_view to, std::string_view from, std::string_view subject, std::span<const uint8_t> text);

// ---------------------------------------------------------------- dates

// The day number of a message date "mm-dd-yy" (read as "%d-%d-%d" from its
// first 8 characters) with the two-digit year windowed (80-99 are 1980-1999,
// 00-79 are 2000-2079). None when it is not a date: a month outside 1-12, a
// day outside 1-31, a year outside 0-99 or not three numbers; none also for a
// date whose day number does not fit 16 bits (after 5 June 2079).
std::optional<uint16_t> MessageDateDayNumber(std::string_view date);

// The first entry that a check with this cut-off keeps: the first whose day
// is not below the cut-off (unsigned); every entry after it is kept whatever
// its day. entries.size() when all expire.
size_t FirstRetainedDupeEntry(std::span<const DupeEntry> entries, uint16_t cutoff);

// ---------------------------------------------------------------- the file

struct DupeIndexRead {
  bool ok = false;  // false: the file exists but could not be read
  bool exists = false;
  std::vector<DupeEntry> entries;
  int systemErrno = 0;
};

// Reads every whole entry of the index; a missing file is an empty index.
DupeIndexRead ReadDupeIndex(const DosFileSystem& fs, std::string_view indexFile);

// Writes one entry at the end of the index (over a trailing partial entry)
// with one positioned write. Nothing is flushed: a caller that posts many
// replies flushes once at the end (fdatasync of any descriptor of the file).
// False when it cannot be written; errno tells why.
bool AppendDupeEntry(DosFile& indexFile, const DupeEntry& entry);
// The same on the file by name, created when missing (with the model's mode
// and group when one is given: the base's).
bool AppendDupeEntry(const DosFileSystem& fs, std::string_view indexFile, const DupeEntry& entry,
                     const FileModel* newFile = nullptr);

// Replaces the index with exactly these entries (see ReplaceFile), its new
// contents told to the file system's write observer. A missing index is
// created with an upper-case name (and the model's mode and group).
ReplaceResult RewriteDupeIndex(const DosFileSystem& fs, std::string_view indexFile, std::span<const DupeEntry> entries,
                               const FileModel* newFile = nullptr);

}  // namespace tw
