// The time of day and the generator with its seeding.
//
// The generator is a 24-bit linear congruential one. Seeding takes only the upper half of a
// double's bytes, so a time of day widened from a single seeds with its sign, exponent and all
// but the lowest three significand bits; the low byte of the state survives every reseed.
#include "runtime/random.h"

#include <cstring>

#include "platform/clock.h"
#include "runtime/numeric_fields.h"

namespace pellix {

namespace {

constexpr std::uint32_t kStateMask = 0xFFFFFF;
constexpr std::uint64_t kMultiplier = 0xFD43FD;
constexpr std::uint64_t kIncrement = 0xC39EC3;
constexpr float kDivisor = 16777216.0F;

std::uint32_t generatorState = kInitialGeneratorState;

}  // namespace

// ---------------------------------------------------------------------------------------------
// The clock

float TimeOfDay() {
  const platform::ClockReading now = platform::LocalTimeOfDay();
  return TimeOfDayAt(now.hours, now.minutes, now.seconds, now.hundredths);
}

float TimeOfDayAt(int hours, int minutes, int seconds, int hundredthsOfSecond) {
  const std::int32_t hundredths =
      ((hours * 60 + minutes) * 60 + seconds) * 100 + hundredthsOfSecond;
  // The quotient is formed in working precision and stored once as a single; no hundredth of a
  // day falls on a tie, so the one rounding is the only one.
  return static_cast<float>(static_cast<WorkingValue>(hundredths) / 100.0L);
}

// ---------------------------------------------------------------------------------------------
// The generator

void Randomize(double seed) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &seed, sizeof bits);
  const std::uint32_t lowWord = static_cast<std::uint32_t>(bits >> 32) & 0xFFFF;
  const std::uint32_t highWord = static_cast<std::uint32_t>(bits >> 48) & 0xFFFF;
  generatorState = ((lowWord ^ highWord) << 8) | (generatorState & 0xFF);
}

float NextRandom() {
  generatorState =
      static_cast<std::uint32_t>((generatorState * kMultiplier + kIncrement) & kStateMask);
  // Exact: the state has at most 24 significant bits.
  return static_cast<float>(generatorState) / kDivisor;
}

std::uint32_t GeneratorState() {
  return generatorState;
}

void SetGeneratorState(std::uint32_t state) {
  generatorState = state & kStateMask;
}

}  // namespace pellix
