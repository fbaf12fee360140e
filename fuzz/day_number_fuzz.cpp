// Day numbers and DOS packed dates from random dates and numbers: any input is
// taken without a crash; a real date comes back from its day number and its
// packed form; the next day has the next day number; packed dates compare as
// the dates do when taken unsigned.

#include <cstdint>

#include "fuzz_support.h"
#include "shared/day_number.h"

namespace {

// The host counts every fourth year from 1900 as a leap year.
int DaysIn(int month, int yearsSince1900) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && yearsSince1900 % 4 == 0 ? 29 : kDays[month - 1];
}

bool RealLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::fuzz::Input in(data, size);

  // Whatever the arguments, no crash and a date in range from any day number.
  const int anyMonth = in.I32(), anyDay = in.I32(), anyYear = in.I32();
  (void)tw::DayNumber(anyMonth, anyDay, anyYear);
  int m = 0, d = 0, y = 0;
  const uint16_t any = in.U16();
  tw::DayNumberToDate(any, m, d, y);
  TW_FUZZ_CHECK(m >= 1 && m <= 12 && y >= 0 && y <= 180);
  (void)tw::WindowTwoDigitYear(in.I32());
  int py = 0, pm = 0, pd = 0;
  tw::UnpackDosDate(in.U16(), py, pm, pd);
  TW_FUZZ_CHECK(py >= 1980 && py <= 2107 && pm <= 15 && pd <= 31);

  // A real date from 1901 on, while the 16-bit day number lasts (into 2079).
  const int year = 1 + in.U8() % 179;
  const int month = 1 + in.U8() % 12;
  const int day = 1 + in.U8() % DaysIn(month, year);
  const uint32_t wide = uint32_t{tw::DayNumber(12, 31, year - 1)} + 366;  // a bound past this year's end
  if (year < 179 || wide <= 0xFFFF) {
    const uint16_t n = tw::DayNumber(month, day, year);
    tw::DayNumberToDate(n, m, d, y);
    TW_FUZZ_CHECK(m == month && d == day && y == year);
    // Tomorrow.
    int tm = month, td = day + 1, ty = year;
    if (td > DaysIn(month, year)) {
      td = 1;
      if (++tm > 12) {
        tm = 1;
        ++ty;
      }
    }
    if (ty < 179) TW_FUZZ_CHECK(tw::DayNumber(tm, td, ty) == n + 1);
  }

  // Packed dates: every real day from 1980 to 2107 and back; order kept unsigned.
  const int full = 1980 + in.U8() % 128;
  const int pmon = 1 + in.U8() % 12;
  const int pday = 1 + in.U8() % (pmon == 2 && RealLeap(full) ? 29 : DaysIn(pmon, 1));
  const uint16_t packed = tw::PackDosDate(full, pmon, pday);
  tw::UnpackDosDate(packed, py, pm, pd);
  TW_FUZZ_CHECK(py == full && pm == pmon && pd == pday);
  const int full2 = 1980 + in.U8() % 128;
  const int pmon2 = 1 + in.U8() % 12;
  const int pday2 = 1 + in.U8() % 28;
  const uint16_t packed2 = tw::PackDosDate(full2, pmon2, pday2);
  const long a = full * 10000L + pmon * 100 + pday, b = full2 * 10000L + pmon2 * 100 + pday2;
  TW_FUZZ_CHECK((a < b) == (packed < packed2) && (a == b) == (packed == packed2));
  return 0;
}
