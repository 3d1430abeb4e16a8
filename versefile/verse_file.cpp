// The verse file's rules that take computing: the choice of a verse from a draw.
#include "versefile/verse_file.h"

#include "runtime/numeric_fields.h"

namespace pellix::verse_file {

std::int16_t ChosenVerse(std::int16_t verseCount, float draw) {
  return StoreInteger(IntegerPart(IntegerToWorking(verseCount) * draw + 1.0L));
}

}  // namespace pellix::verse_file
