// Prints the first time of day, in whole seconds, at which the daily program started with a
// verse count of n chooses verse `target` (default: n, the last one), as HH:MM:SS; exits 1 when
// no whole second of the day does. The choice is run through the run-time's own generator.
//
//   find_time N [TARGET]
#include <cstdio>
#include <cstdlib>

#include "runtime/numeric_fields.h"
#include "runtime/random.h"
#include "tests/doubles/fixed_clock.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: find_time N [TARGET]\n");
    return 2;
  }
  const auto count = static_cast<std::int16_t>(std::atoi(argv[1]));
  const long target = argc == 3 ? std::atol(argv[2]) : count;
  pellix::platform::FixedClock clock;
  for (int second = 0; second < 24 * 60 * 60; ++second) {
    pellix::platform::ClockReading reading;
    reading.hours = static_cast<std::uint8_t>(second / 3600);
    reading.minutes = static_cast<std::uint8_t>(second / 60 % 60);
    reading.seconds = static_cast<std::uint8_t>(second % 60);
    clock.Set(reading);
    pellix::SetGeneratorState(pellix::kInitialGeneratorState);
    pellix::Randomize(static_cast<double>(pellix::TimeOfDay()));
    const pellix::WorkingValue draw = pellix::IntegerToWorking(count) * pellix::NextRandom() + 1.0L;
    if (pellix::StoreInteger(pellix::IntegerPart(draw)) == target) {
      std::printf("%02d:%02d:%02d\n", reading.hours, reading.minutes, reading.seconds);
      return 0;
    }
  }
  return 1;
}
