// A second computation of the print format of numbers, independent of runtime/number_format:
// the C library prints the exact decimal value (at most 112 significant digits for a single);
// its first 17 digits as an integer are rounded to 16 and then to 7 by integer arithmetic, and
// the text is laid out with printf. Finite non-zero values only.
#pragma once

#include <string>

namespace pellix::testing {

std::string ReferenceFormatNumber(float value);

}  // namespace pellix::testing
