/*
 * Checks the conversion between calendar dates and 16-bit day numbers, the windowing of two-digit
 * years and the packed DOS date. Years passed to DayNumber count from 1900, so 100 is 2000, and an
 * impossible month gives 0.
 */
#include "shared/day_number.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(DayNumber, KnownDays) {
  struct Case {
    int month, day, years;
    uint16_t want;
  };
  const Case cases[] = {
      {1, 1, 92, 33603}, {2, 29, 92, 33662}, {3, 1, 92, 33663},   {12, 31, 91, 33602}, {12, 31, 92, 33968},
      {1, 1, 93, 33969}, {3, 1, 100, 36585}, {2, 29, 100, 36584}, {1, 1, 126, 46022},  // 12419 days after 1 January
                                                                                       // 1992
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayNumber(c.month, c.day, c.years), c.want) << c.month << "/" << c.day << "/" << c.years;
  }
  EXPECT_EQ(DayNumber(0, 1, 92), 0);
  EXPECT_EQ(DayNumber(13, 1, 92), 0);
}

TEST(DayNumber, EveryDayFrom1980To2078RoundTripsAndFollowsTheDayBefore) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int previous = DayNumber(12, 31, 79);
  for (int y = 80; y <= 178; ++y) {
    for (int m = 1; m <= 12; ++m) {
      // Testing for a multiple of 4 is enough here: 2000 is a leap year and 2100 lies outside the
      // range. The last day, 12/31/2078, is number 65379, which still fits 16 bits.
      int days = kDays[m - 1] + (m == 2 && y % 4 == 0 ? 1 : 0);
      for (int d = 1; d <= days; ++d) {
        uint16_t n = DayNumber(m, d, y);
        ASSERT_EQ(n, previous + 1) << m << "/" << d << "/" << y;
        previous = n;
        int mm = 0, dd = 0, yy = 0;
        DayNumberToDate(n, mm, dd, yy);
        ASSERT_EQ(mm, m) << n;
        ASSERT_EQ(dd, d) << n;
        ASSERT_EQ(yy, y) << n;
      }
    }
  }
}

TEST(DayNumber, TwoDigitYearsAreWindowed) {
  const std::pair<int, int> cases[] = {{80, 80}, {99, 99}, {0, 100}, {26, 126}, {79, 179}};
  for (const auto& [yy, want] : cases) EXPECT_EQ(WindowTwoDigitYear(yy), want) << yy;
}

TEST(DosDate, PacksAndOrdersPast2043) {
  EXPECT_EQ(PackDosDate(1992, 2, 29), (12 << 9) | (2 << 5) | 29);
  EXPECT_EQ(PackDosDate(1980, 1, 1), (1 << 5) | 1);
  // The year field holds 2044 - 1980 = 64, and 64 << 9 sets bit 15. As a signed 16-bit value the
  // date would turn negative and sort before 2043.
  const uint16_t late = PackDosDate(2044, 1, 1);
  EXPECT_GT(late, PackDosDate(2043, 12, 31));
  EXPECT_GT(PackDosDate(2107, 12, 31), late);
  int y = 0, m = 0, d = 0;
  UnpackDosDate(late, y, m, d);
  EXPECT_EQ(y, 2044);
  EXPECT_EQ(m, 1);
  EXPECT_EQ(d, 1);
  UnpackDosDate(PackDosDate(2026, 7, 15), y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20260715);
}

}  // namespace
}  // namespace tw
