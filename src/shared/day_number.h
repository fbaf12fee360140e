// Dates as the host stores them: day numbers (user record dates) and DOS
// packed dates (the last new-files scan).
#pragma once

#include <cstdint>

namespace tw {

// Day number of a date; years are counted from 1900 (126 for 2026). The
// host's 16-bit field runs out in 2079. An invalid month or a year before
// 1900 gives 0.
uint16_t DayNumber(int month, int day, int yearsSince1900);
void DayNumberToDate(uint16_t dayNumber, int& month, int& day, int& yearsSince1900);

// Two-digit years read from files: 80-99 are 1980-1999, 00-79 are 2000-2079.
// Returns years since 1900.
int WindowTwoDigitYear(int yy);

// DOS packed date: bits 15-9 year - 1980, 8-5 month, 4-0 day. Years are
// clamped to 1980..2107. Compare packed dates as unsigned 16-bit values: from
// 2044 on the top bit is set, and a signed compare would put them first.
uint16_t PackDosDate(int fullYear, int month, int day);
void UnpackDosDate(uint16_t packed, int& fullYear, int& month, int& day);

}  // namespace tw
