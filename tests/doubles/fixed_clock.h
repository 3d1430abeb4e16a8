// A clock fixed at a time of day, put in the system-call table's clock entries: the platform's
// own LocalTimeOfDay reads it, whatever TZ says. The entries it found come back at its end.
#pragma once

#include "platform/clock.h"
#include "platform/system_calls.h"

namespace pellix::platform {

class FixedClock {
 public:
  explicit FixedClock(ClockReading reading = {});
  ~FixedClock();
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;

  void Set(ClockReading reading);

 private:
  decltype(SystemCalls::clockGettime) savedClock_;
  decltype(SystemCalls::localtimeR) savedLocalTime_;
};

}  // namespace pellix::platform
