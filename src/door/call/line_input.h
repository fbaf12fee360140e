// The door's line input: a field of n blanks that the caller types into.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct DoorCall;

// A field that takes n characters (none for n of 0 or less).
std::string PrepareField(int n);
// Reads one line into a field made by PrepareField; on return the field holds
// what was typed, trailing blanks removed. Only printable ASCII is taken (and,
// from a UTF-8 caller, the code page 437 letters and signs 0x80-0xFE), and
// never more than the field holds.
void EditLine(DoorCall& call, std::string& field);
// PrepareField and EditLine in one.
std::string ReadLine(DoorCall& call, int length);
// The number an answer begins with: its leading digits' value, held at
// ceiling so that no answer overflows; none when it does not begin with a digit.
std::optional<uint32_t> LeadingNumber(std::string_view answer, uint32_t ceiling);

}  // namespace tw
