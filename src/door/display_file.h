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

// Includes nest at most this deep, so a file that includes itself ends.
inline constexpr int kMaxDisplayNesting = 8;

enum class Paging {
  kMorePrompts,  // a MORE prompt after each page of the caller's page length
  kNonstop,
};

// What a copied file's colour codes become.
enum class CopiedCodes {
  kAnsi,     // ANSI sequences in graphics mode, removed otherwise
  kRemoved,  // removed always
};

// True when the file could be opened.
bool DisplayFile(DoorCall& call, std::string_view name, Paging paging);
// Appends the source's lines to the output file (text mode).
void CopyDisplayFile(DoorCall& call, CopiedCodes codes, std::string_view output, std::string_view source);

}  // namespace tw
