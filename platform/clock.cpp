// The local time of day from the system clock. CLOCK_REALTIME and localtime_r are what faketime
// and TZ act on, so a run can be pinned to a moment and a zone from outside; tests fix the time
// through the same two entries of the system-call table.
#include "platform/clock.h"

#include "platform/system_calls.h"

namespace pellix::platform {

namespace {

constexpr std::int64_t kNanosecondsPerHundredth = 10'000'000;

}  // namespace

ClockReading LocalTimeOfDayAt(std::int64_t epochSeconds, std::int64_t nanoseconds) {
  const time_t moment = static_cast<time_t>(epochSeconds);
  struct tm local {};
  ClockReading reading;
  // A moment the host cannot express as local time counts as midnight.
  if (systemCalls.localtimeR(&moment, &local) == nullptr) return reading;
  reading.hours = static_cast<std::uint8_t>(local.tm_hour);
  reading.minutes = static_cast<std::uint8_t>(local.tm_min);
  reading.seconds = static_cast<std::uint8_t>(local.tm_sec);
  reading.hundredths = static_cast<std::uint8_t>(nanoseconds / kNanosecondsPerHundredth);
  return reading;
}

ClockReading LocalTimeOfDay() {
  struct timespec now {};
  systemCalls.clockGettime(CLOCK_REALTIME, &now);
  return LocalTimeOfDayAt(now.tv_sec, now.tv_nsec);
}

std::int64_t MonotonicMilliseconds() {
  timespec now{};
  systemCalls.clockGettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace pellix::platform
