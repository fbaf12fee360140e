/*
 * Keeps elapsed time apart from calendar time, in a clock backed by the system and one moved by
 * hand. The first reads its calendar from time() but counts ticks and wait deadlines on
 * CLOCK_MONOTONIC, so a calendar change shifts neither. The second derives both from one
 * millisecond count, with a separate origin for the ticks. Both convert dates through the same tm
 * helpers.
 */
#include "platform/clock.h"

#include <errno.h>
#include <poll.h>
#include <time.h>

#include <algorithm>

namespace tw {

namespace {

LocalTime FromTm(const tm& t) {
  return LocalTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

tm ToTm(const LocalTime& t) {
  tm x{};
  x.tm_year = t.year - 1900;
  x.tm_mon = t.month - 1;
  x.tm_mday = t.day;
  x.tm_hour = t.hour;
  x.tm_min = t.minute;
  x.tm_sec = t.second;
  // Negative: mktime works out itself whether daylight saving applies on that date.
  x.tm_isdst = -1;
  return x;
}

}  // namespace

int64_t MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Multiplies before dividing to keep the fraction of 18.2, then rounds down: 60000 ms gives 1092
// ticks.
uint32_t MsToTicks(int64_t ms) { return static_cast<uint32_t>(ms * 182 / 10000); }
int64_t TicksToMs(uint32_t ticks) { return static_cast<int64_t>(ticks) * 10000 / 182; }

SystemClock::SystemClock() {
  startMonotonicMs_ = MonotonicMs();
  LocalTime t = LocalNow();
  startTicks_ = MsToTicks((t.hour * 3600 + t.minute * 60 + t.second) * 1000LL);
}

uint32_t SystemClock::Ticks() { return startTicks_ + MsToTicks(MonotonicMs() - startMonotonicMs_); }

int64_t SystemClock::Now() { return static_cast<int64_t>(time(nullptr)); }

LocalTime SystemClock::ToLocal(int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  tm x{};
  localtime_r(&t, &x);
  return FromTm(x);
}

int64_t SystemClock::FromLocal(const LocalTime& t) {
  tm x = ToTm(t);
  return static_cast<int64_t>(mktime(&x));
}

void SystemClock::SleepMs(int milliseconds) {
  if (milliseconds <= 0) return;
  timespec ts{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  // An interrupted nanosleep stores the time left in ts, so the next pass sleeps only the rest.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

bool SystemClock::WaitOn(pollfd* fds, int count, int milliseconds) {
  if (count <= 0) {
    SleepMs(milliseconds);
    return false;
  }
  // A fixed end, so that polls restarted after a signal do not lengthen the wait.
  const int64_t end = MonotonicMs() + std::max(milliseconds, 0);
  for (;;) {
    int left = static_cast<int>(std::max<int64_t>(end - MonotonicMs(), 0));
    int ready = poll(fds, static_cast<nfds_t>(count), left);
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) {  // a bad set: sleep rather than spin
      SleepMs(left);
      return false;
    }
  }
}

FakeClock::FakeClock(int64_t seconds) : ms_(seconds * 1000), tickOriginMs_(seconds * 1000) {}

void FakeClock::SetLocal(const LocalTime& t) {
  // Moving the calendar never moves the tick counter.
  int64_t target = FromLocal(t) * 1000;
  // The origin moves as far as ms_, which leaves their difference, and so Ticks(), unchanged.
  tickOriginMs_ += target - ms_;
  ms_ = target;
}

void FakeClock::AdvanceMs(int64_t ms) {
  if (ms > 0) ms_ += ms;
}

// Both conversions round down: one tick becomes 54 ms, which counts as 0 ticks, while 55 ms counts
// as 1.
void FakeClock::AdvanceTicks(uint32_t ticks) { AdvanceMs(TicksToMs(ticks) + 1); }

bool FakeClock::WaitOn(pollfd* fds, int count, int milliseconds) {
  if (count > 0 && poll(fds, static_cast<nfds_t>(count), 0) > 0) return true;
  AdvanceMs(milliseconds);
  return false;
}

uint32_t FakeClock::Ticks() { return MsToTicks(ms_ - tickOriginMs_); }

int64_t FakeClock::Now() { return ms_ / 1000; }

LocalTime FakeClock::ToLocal(int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  tm x{};
  gmtime_r(&t, &x);
  return FromTm(x);
}

int64_t FakeClock::FromLocal(const LocalTime& t) {
  tm x = ToTm(t);
  return static_cast<int64_t>(timegm(&x));
}

}  // namespace tw
