// Numbers as the programs hold them: the value of the next numeric field of a channel as a
// 16-bit integer, and the number steps between working values and integers.
#pragma once

#include <cstdint>
#include <string_view>

namespace pellix {

std::int16_t ReadInteger(std::int16_t channel);
std::int16_t ParseNumber(std::string_view field);

// The working value of computations: 64-bit significand where the machine has it.
using WorkingValue = long double;

WorkingValue IntegerToWorking(std::int16_t value);
// Rounds toward minus infinity.
WorkingValue IntegerPart(WorkingValue value);
// A working value stored into an integer: ties to the even neighbour, Overflow beyond 16 bits.
std::int16_t StoreInteger(WorkingValue value);

}  // namespace pellix
