// New files and bulletins in a packet. The new-files scan appends the file
// entries uploaded since the caller's last scan to NEWFILES.DAT; the bulletin
// scan copies the bulletins changed since the caller's last packet as
// "BLT-c.n". Both write into the current directory (the work directory) and
// skip every file they cannot read.
//
// A conference's directory list is a file of 96-byte records, numbered from 1:
//
//     0 30 path of the directory's file list (blank-padded)
//    30 30 download path (not used here)
//    60 35 description
//    95  1 not used
//
// Its bulletin list is a file of 30-byte records, each a bulletin's file name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_file.h"

namespace tw {

struct DoorCall;

inline constexpr size_t kDirectoryRecordSize = 96;
inline constexpr size_t kDirectoryPathField = 30;
inline constexpr size_t kDirectoryDescriptionOffset = 60;
inline constexpr size_t kDirectoryDescriptionField = 35;
static_assert(kDirectoryDescriptionOffset + kDirectoryDescriptionField + 1 == kDirectoryRecordSize);
inline constexpr size_t kBulletinRecordSize = 30;
// File-list lines are read up to this many characters at a time.
inline constexpr size_t kFileListLineMax = 128;

// A file-list line's upload date as a DOS packed date, when the line is a
// file entry: longer than 32 characters, '-' as its 26th and 29th character,
// and "%d-%d-%d" month, day and year from its 24th character.
bool FileEntryDate(std::string_view line, uint16_t& packedDate);

// Appends the conference's new files to NEWFILES.DAT (its header once per run).
void ScanNewFiles(DoorCall& call, int conference);
// Copies the new entries of one file list, with their continuation lines.
void ScanFileList(DoorCall& call, DosFile& out, std::string_view path, int directoryNumber);
// Copies the conference's selected bulletins that changed since the last packet.
void ScanBulletins(DoorCall& call, int conference);

}  // namespace tw
