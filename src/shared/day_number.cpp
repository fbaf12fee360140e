/*
 * Converts dates to day numbers and DOS packed words and back, counting 365.25-day years in
 * hundredths of a day so that the arithmetic stays in integers.
 */
#include "shared/day_number.h"

#include <algorithm>

namespace tw {

namespace {

constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int kDaysBeforeLeap[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};

}  // namespace

uint16_t DayNumber(int month, int day, int yearsSince1900) {
  if (month < 1 || month > 12 || yearsSince1900 < 0) return 0;
  int64_t t = int64_t{yearsSince1900} * 36525;
  // In a leap year, January and February lie before the extra day: 1 January 1904 gives 146099 /
  // 100 + 0 + 1 = 1461.
  if (t % 100 == 0 && month <= 2) --t;
  return static_cast<uint16_t>(t / 100 + kDaysBefore[month - 1] + day);
}

void DayNumberToDate(uint16_t dayNumber, int& month, int& day, int& yearsSince1900) {
  int64_t n = dayNumber;
  int64_t y = n * 100 / 36525;
  bool leap = (y * 36525) % 100 == 0;
  // Adds back the day DayNumber took off: 1461 gives y = 4 and r = 1, so 1 January.
  int64_t r = n - y * 36525 / 100 + (leap ? 1 : 0);
  const int* before = leap ? kDaysBeforeLeap : kDaysBefore;
  int m = 0;
  while (m < 11 && before[m + 1] < r) ++m;
  month = m + 1;
  day = static_cast<int>(r - before[m]);
  yearsSince1900 = static_cast<int>(y);
}

int WindowTwoDigitYear(int yy) {
  // The second % brings negative input into 0-99.
  yy = ((yy % 100) + 100) % 100;
  return yy >= 80 ? yy : yy + 100;
}

uint16_t PackDosDate(int fullYear, int month, int day) {
  int y = std::clamp(fullYear, 1980, 2107) - 1980;
  return static_cast<uint16_t>((y << 9) | ((month & 0x0F) << 5) | (day & 0x1F));
}

void UnpackDosDate(uint16_t packed, int& fullYear, int& month, int& day) {
  fullYear = 1980 + (packed >> 9);
  month = (packed >> 5) & 0x0F;
  day = packed & 0x1F;
}

}  // namespace tw
