// The S command: a paged, two-column screen of the conferences the caller
// may use, on which the caller chooses which go into packets and which mail
// of each, marks priority conferences and sets last-read pointers. On a
// board with several networks a network is chosen first. Everything changes
// in the caller's record in memory and is saved when the screen is left.
//
// A terminal that takes ANSI (drop file offset 128) gets the page with its
// rewrites in place; any other gets the same dialog as plain lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tw {

struct DoorCall;

enum class ConferenceOrder { kByNumber, kByName };

// Sorts conference numbers by name (bytes, ascending; equal names by number)
// or by number. names is indexed by conference number.
void SortConferenceList(std::vector<uint16_t>& shown, const std::vector<std::string>& names, ConferenceOrder order);

// The flags column: "FORCE" for a conference the caller cannot drop, else the
// letters S, Y, A, P of the set bits.
std::string ConferenceFlagText(uint8_t flags, bool forced);

void SelectConferences(DoorCall& call);

}  // namespace tw
