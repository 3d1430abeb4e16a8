// The local time of day from the system clock. CLOCK_REALTIME and localtime_r are what faketime
// and TZ act on, so a run can be pinned to a moment and a zone from outside.
#include "platform/clock.h"

#include <time.h>

namespace pellix::platform {

namespace {

std::optional<ClockReading> fixedTimeOfDay;

constexpr std::int64_t kNanosecondsPerHundredth = 10'000'000;

}  // namespace

ClockReading LocalTimeOfDayAt(std::int64_t epochSeconds, std::int64_t nanoseconds) {
  const time_t moment = static_cast<time_t>(epochSeconds);
  struct tm local {};
  ClockReading reading;
  tzset();  // TZ is read afresh, as localtime_r alone need not do
  // A moment the host cannot express as local time counts as midnight.
  if (localtime_r(&moment, &local) == nullptr) return reading;
  reading.hours = static_cast<std::uint8_t>(local.tm_hour);
  reading.minutes = static_cast<std::uint8_t>(local.tm_min);
  reading.seconds = static_cast<std::uint8_t>(local.tm_sec);
  reading.hundredths = static_cast<std::uint8_t>(nanoseconds / kNanosecondsPerHundredth);
  return reading;
}

ClockReading LocalTimeOfDay() {
  if (fixedTimeOfDay) return *fixedTimeOfDay;
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return LocalTimeOfDayAt(now.tv_sec, now.tv_nsec);
}

void SetFixedTimeOfDay(std::optional<ClockReading> reading) {
  fixedTimeOfDay = reading;
}

}  // namespace pellix::platform
