// The value of a numeric field's text: any text gives a 16-bit value or raises 6 (Overflow) or
// 13 (Type mismatch), never anything else; a plain whole number in range gives itself, a text
// with no digit gives 0, and the same text always gives the same answer.
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "runtime/frame.h"
#include "runtime/numeric_fields.h"

namespace pellix::fuzz {
namespace {

// Blanks, TABs or LFs, an optional sign, one to five digits, and nothing else: the value.
std::optional<long> PlainInteger(std::string_view text) {
  std::size_t p = text.find_first_not_of(" \t\n");
  if (p == std::string_view::npos) return std::nullopt;
  bool negative = false;
  if (text[p] == '+' || text[p] == '-') negative = text[p++] == '-';
  if (p == text.size() || text.size() - p > 5) return std::nullopt;
  long value = 0;
  for (; p < text.size(); ++p) {
    if (!std::isdigit(static_cast<unsigned char>(text[p]))) return std::nullopt;
    value = value * 10 + (text[p] - '0');
  }
  value = negative ? -value : value;
  if (value < -32768 || value > 32767) return std::nullopt;
  return value;
}

struct Answer {
  int value = 0;
  int error = 0;
  bool operator==(const Answer&) const = default;
};

Answer Parse(std::string_view text) {
  try {
    return {ParseNumber(text), 0};
  } catch (const RuntimeError& error) {
    return {0, error.number()};
  }
}

}  // namespace
}  // namespace pellix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellix::fuzz;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Answer answer = Parse(text);
  FUZZ_CHECK(answer.error == 0 || answer.error == 6 || answer.error == 13,
             "error " + std::to_string(answer.error) + " for " + Escaped(text));
  FUZZ_CHECK(Parse(text) == answer, "a second parse differs for " + Escaped(text));
  if (std::optional<long> plain = PlainInteger(text)) {
    FUZZ_CHECK(answer.error == 0 && answer.value == *plain,
               "plain integer " + Escaped(text) + " gave " + std::to_string(answer.value) +
                   " error " + std::to_string(answer.error));
  }
  if (text.find_first_of("0123456789&") == std::string::npos) {
    FUZZ_CHECK(answer.error == 0 && answer.value == 0, "no digit but a value in " + Escaped(text));
  }
  return 0;
}
