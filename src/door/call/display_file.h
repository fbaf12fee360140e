// The board's display files (menu, help, news, goodbye...): shown to the
// caller page by page, or copied into packet files with their codes turned
// into ANSI or removed. The graphics variant "NAMEG" is preferred in graphics
// mode; a line beginning with ';' shows a blank there; a line beginning with
// '%' names a file included at that point.
#pragma once

#include <string>
#include <string_view>

namespace tw {

struct DoorCall;

// Includes nest at most this deep. A file already being shown is never
// included again inside itself (a self-include or a cycle shows each file
// once), and one top-level display shows at most kMaxDisplayIncludes included
// files in all, so a wide tree of distinct files ends too.
inline constexpr int kMaxDisplayNesting = 8;
inline constexpr int kMaxDisplayIncludes = 64;

enum class Paging {
  kMorePrompts,  // a MORE prompt after each page of the caller's page length
  kNonstop,
};

// What a copied file's colour codes become.
enum class CopiedCodes {
  kAnsi,     // ANSI sequences in graphics mode, removed otherwise
  kRemoved,  // removed always
};

// True when the file could be opened. Only regular files are shown or
// copied (included ones too); anything else counts as missing.
bool DisplayFile(DoorCall& call, std::string_view name, Paging paging);
// Appends the source's lines to the output file (text mode).
void CopyDisplayFile(DoorCall& call, CopiedCodes codes, std::string_view output, std::string_view source);

}  // namespace tw
