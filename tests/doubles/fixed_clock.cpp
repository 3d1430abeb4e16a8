#include "tests/doubles/fixed_clock.h"

namespace pellix::platform {
namespace {

ClockReading fixed;
decltype(SystemCalls::clockGettime) realClock = nullptr;

constexpr long kNanosecondsPerHundredth = 10'000'000;

// The fixed time of day on the first day of the epoch; other clocks (the terminal's waits) run.
int FixedClockGettime(clockid_t clock, timespec* now) {
  if (clock != CLOCK_REALTIME) return realClock(clock, now);
  now->tv_sec = fixed.hours * 3600 + fixed.minutes * 60 + fixed.seconds;
  now->tv_nsec = fixed.hundredths * kNanosecondsPerHundredth;
  return 0;
}

// The moment read back as the time of day it was made from.
tm* FixedLocaltime(const time_t* moment, tm* local) {
  *local = tm{};
  local->tm_hour = static_cast<int>(*moment / 3600 % 24);
  local->tm_min = static_cast<int>(*moment / 60 % 60);
  local->tm_sec = static_cast<int>(*moment % 60);
  return local;
}

}  // namespace

FixedClock::FixedClock(ClockReading reading)
    : savedClock_(systemCalls.clockGettime), savedLocalTime_(systemCalls.localtimeR) {
  realClock = savedClock_;
  fixed = reading;
  systemCalls.clockGettime = FixedClockGettime;
  systemCalls.localtimeR = FixedLocaltime;
}

FixedClock::~FixedClock() {
  systemCalls.clockGettime = savedClock_;
  systemCalls.localtimeR = savedLocalTime_;
}

void FixedClock::Set(ClockReading reading) {
  fixed = reading;
}

}  // namespace pellix::platform
