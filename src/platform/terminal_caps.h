// What the sysop's terminal can show, from the terminfo entry that TERM names:
// how many colours, and whether and how it draws lines when the locale is not
// UTF-8. The full-screen manager picks its TerminalStyle from this.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal_display.h"

namespace tw {

struct TerminalCaps {
  bool known = false;  // a terminfo entry was found and read
  int colours = 0;     // 0: none
  // The line-drawing set: select, leave, and terminfo's pairs (empty when absent).
  std::string lineDrawingOn;
  std::string lineDrawingOff;
  std::string lineDrawingPairs;
  // What makes the set selectable at all (enacs): a VT100 and its kin
  // switch to it with SO, which shows letters until G1 is designated.
  std::string lineDrawingEnable;
};

// Parses a compiled terminfo entry (the legacy and the 32-bit number format).
std::optional<TerminalCaps> ParseTerminfo(std::string_view bytes);

// The directories searched: $TERMINFO, ~/.terminfo, $TERMINFO_DIRS, then
// /etc/terminfo, /lib/terminfo and /usr/share/terminfo.
std::vector<std::string> TerminfoDirectories();

// The entry for term in the first directory that has it. Without one, a
// TERM that is empty or "dumb" has no colours and every other has eight,
// and no line-drawing set is assumed.
TerminalCaps LookUpTerminalCaps(std::string_view term, const std::vector<std::string>& directories);

// Sixteen colours or more get the bright colour codes, eight get bold, fewer
// none. Outside UTF-8 the line-drawing set is used when the entry names one
// that has the lines, else ASCII.
TerminalStyle ChooseTerminalStyle(const TerminalCaps& caps, bool utf8Locale);

// The codeset of the locale the environment sets for characters is UTF-8
// (sets LC_CTYPE from the environment).
bool LocaleIsUtf8();

}  // namespace tw
