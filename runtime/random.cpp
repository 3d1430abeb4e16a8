// placeholder
#include "runtime/random.h"
namespace pellix {
float TimeOfDay() { return 0; }
void Randomize(double) {}
float NextRandom() { return 0; }
WorkingValue IntegerToWorking(std::int16_t value) { return value; }
WorkingValue IntegerPart(WorkingValue value) { return value; }
std::int16_t StoreInteger(WorkingValue value) { return static_cast<std::int16_t>(value); }
std::uint32_t GeneratorState() { return 0; }
void SetGeneratorState(std::uint32_t) {}
}  // namespace pellix
