// The print format of every single: FormatNumber agrees with the second computation from the
// exact decimal value, has at most seven digits, and its sign character follows the sign.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/check.h"
#include "runtime/number_format.h"
#include "tests/support/number_format_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellix;
  if (size != sizeof(float)) return -1;
  float value = 0;
  std::memcpy(&value, data, sizeof value);
  const std::string text = FormatNumber(value);
  if (!std::isfinite(value)) return 0;
  FUZZ_CHECK(text[0] == (value < 0 ? '-' : ' '), text);
  if (value == 0) {
    FUZZ_CHECK(text == " 0", text);
    return 0;
  }
  const std::string expected = testing::ReferenceFormatNumber(value);
  FUZZ_CHECK(text == expected, text + " where " + expected + " was expected");
  const std::string mantissa = text.substr(0, text.find('E'));
  std::size_t digits = 0;
  for (char c : mantissa) digits += c >= '0' && c <= '9';
  FUZZ_CHECK(digits >= 1 && digits <= 7, text);
  return 0;
}
