// The system clock as the time of day: the local time (TZ honoured) in hours, minutes, seconds
// and hundredths, as the original clock service reported it. Tests fix the time of day through
// the system-call table (clockGettime, localtimeR).
#pragma once

#include <cstdint>

namespace pellix::platform {

struct ClockReading {
  std::uint8_t hours = 0;       // 0 to 23
  std::uint8_t minutes = 0;     // 0 to 59
  std::uint8_t seconds = 0;     // 0 to 59 (60 only in a leap second the host reports)
  std::uint8_t hundredths = 0;  // 0 to 99
};

// The local time of day now.
ClockReading LocalTimeOfDay();

// The local time of day at a moment given as seconds and nanoseconds since the epoch; the
// hundredths are the nanoseconds divided by 10,000,000, rounded down.
ClockReading LocalTimeOfDayAt(std::int64_t epochSeconds, std::int64_t nanoseconds);

// Milliseconds on the monotonic clock, for deadlines and waits: never set back, unmoved by
// faketime's changes of the time of day.
std::int64_t MonotonicMilliseconds();

}  // namespace pellix::platform
