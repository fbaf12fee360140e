/*
 * Checks that the tick count follows elapsed time at about 18.2 a second and does not drop when
 * midnight passes or the calendar is set back.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(FakeClock, TicksFollowElapsedTime) {
  FakeClock c;
  c.SetLocal({2026, 12, 22, 23, 59, 50});
  uint32_t t0 = c.Ticks();
  c.AdvanceSeconds(60);  // across midnight: ticks keep counting up
  // 60 s at 18.2 ticks a second are 1092; the clock then reads 00:00:50, still minute 0 of the
  // next day.
  EXPECT_EQ(c.Ticks() - t0, 1092u);
  EXPECT_EQ(c.LocalNow().day, 23);
  EXPECT_EQ(c.LocalNow().MinuteOfDay(), 0);
}

TEST(FakeClock, SettingTheCalendarNeverMovesTicksBack) {
  FakeClock c;
  c.SetLocal({2026, 12, 22, 12, 0, 0});
  c.AdvanceSeconds(10);
  uint32_t t = c.Ticks();
  c.SetLocal({2026, 12, 22, 1, 0, 0});
  EXPECT_EQ(c.Ticks(), t);
}

TEST(SystemClock, TicksDoNotRunBackwards) {
  SystemClock c;
  uint32_t a = c.Ticks();
  c.SleepMs(120);
  uint32_t b = c.Ticks();
  EXPECT_GE(b, a + 1);
}

TEST(TickConversion, EighteenPointTwoPerSecond) {
  EXPECT_EQ(MsToTicks(1000), 18u);
  EXPECT_EQ(MsToTicks(60000), 1092u);
}

}  // namespace
}  // namespace tw
