// Time as the programs see it: the BIOS tick counter (18.2 ticks a second,
// 1092 counted as a minute), calendar seconds since 1970, and the local date
// and time. Behind an interface so that tests can set and advance time.
#pragma once

#include <cstdint>

struct pollfd;

namespace tw {

inline constexpr uint32_t kTicksPerMinute = 1092;

// Milliseconds of the system's monotonic clock: for waits and timeouts that
// must not move with the calendar.
int64_t MonotonicMs();

struct LocalTime {
  int year = 1970;  // full year, e.g. 2026
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int MinuteOfDay() const { return hour * 60 + minute; }
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Ticks counted from a monotonic clock: they never run backwards and do not
  // wrap at midnight, so a deadline that spans midnight still ends on time.
  virtual uint32_t Ticks() = 0;
  virtual int64_t Now() = 0;  // seconds since 1970
  virtual LocalTime ToLocal(int64_t seconds) = 0;
  // Seconds since 1970 of a local date and time.
  virtual int64_t FromLocal(const LocalTime& t) = 0;
  // Sleeps (a fake clock advances instead).
  virtual void SleepMs(int milliseconds) = 0;
  // Waits until one of the descriptors is ready or the time is up; true when
  // one is ready. Without descriptors it sleeps. A fake clock looks once and
  // advances by the whole time when none is ready.
  virtual bool WaitOn(pollfd* fds, int count, int milliseconds) = 0;

  LocalTime LocalNow() { return ToLocal(Now()); }
};

// The real clock: the tick counter starts at the ticks since local midnight
// when the clock is made and then follows CLOCK_MONOTONIC.
class SystemClock : public Clock {
 public:
  SystemClock();
  uint32_t Ticks() override;
  int64_t Now() override;
  LocalTime ToLocal(int64_t seconds) override;
  int64_t FromLocal(const LocalTime& t) override;
  void SleepMs(int milliseconds) override;
  bool WaitOn(pollfd* fds, int count, int milliseconds) override;

 private:
  int64_t startMonotonicMs_ = 0;
  uint32_t startTicks_ = 0;
};

// A clock that stands still until told to move. Local time is taken as UTC so
// that results do not depend on the machine's time zone.
class FakeClock : public Clock {
 public:
  explicit FakeClock(int64_t seconds = 0);
  void SetLocal(const LocalTime& t);
  void AdvanceMs(int64_t ms);
  void AdvanceSeconds(int64_t s) { AdvanceMs(s * 1000); }
  void AdvanceTicks(uint32_t ticks);
  uint32_t Ticks() override;
  int64_t Now() override;
  LocalTime ToLocal(int64_t seconds) override;
  int64_t FromLocal(const LocalTime& t) override;
  void SleepMs(int milliseconds) override { AdvanceMs(milliseconds); }
  bool WaitOn(pollfd* fds, int count, int milliseconds) override;

 private:
  int64_t ms_ = 0;  // milliseconds since 1970
  int64_t tickOriginMs_ = 0;
};

// Ticks elapsed for a span of milliseconds (18.2 a second).
uint32_t MsToTicks(int64_t ms);
int64_t TicksToMs(uint32_t ticks);

}  // namespace tw
