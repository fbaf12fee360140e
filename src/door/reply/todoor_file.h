// TODOOR.EXT of a reply packet: extended readers send the caller's
// conference changes here instead of as control messages, one line each,
// "AREA <conference> <a|p|g|D>" (all mail, mail to the caller, mail to the
// caller and ALL, drop). Each line has the effect of the ADD, YOURS, YA or
// DROP control message, with its rules and its line on the caller's screen.
// Other kinds of line are ignored; a malformed AREA line changes nothing and
// is told. The file is the caller's: read a line at a time, never whole.
#pragma once

#include <cstddef>
#include <string_view>

namespace tw {

struct DoorCall;

inline constexpr char kToDoorFileName[] = "TODOOR.EXT";
// Longer lines are read past, never split into more lines.
inline constexpr size_t kToDoorLineMax = 255;
// Malformed lines told one by one; the rest are counted in one line.
inline constexpr long kToDoorMalformedShown = 10;

struct ToDoorLine {
  enum class Kind { kOther, kArea, kMalformed };
  Kind kind = Kind::kOther;
  long conference = 0;  // held at kAreaNumberCeiling
  char letter = '\0';   // a, p, g or D
};
inline constexpr long kAreaNumberCeiling = 1L << 20;  // above any conference number

// One line without its line end.
ToDoorLine ParseToDoorLine(std::string_view line);

// Applies the file of the work directory; when several lines name one
// conference the last counts, and the conferences change in number order.
void ApplyToDoorFile(DoorCall& call, std::string_view name);

}  // namespace tw
