// Random numbers and the time of day: the clock, the generator and its seeding. The number
// steps that turn a draw into a whole number are those of numeric_fields.h.
#pragma once

#include <cstdint>

namespace pellix {

float TimeOfDay();
// The time of day that the clock would give at that moment of the day, for telling in advance
// which verse a moment chooses.
float TimeOfDayAt(int hours, int minutes, int seconds, int hundredths);
void Randomize(double seed);
float NextRandom();

// The generator state S (24 bits): 0x050000 when the process starts. Tests and in-process runs
// that want a fresh process's sequence set it back.
inline constexpr std::uint32_t kInitialGeneratorState = 0x050000;
std::uint32_t GeneratorState();
void SetGeneratorState(std::uint32_t state);

}  // namespace pellix
