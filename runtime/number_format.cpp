// The print format of numbers: a sign character, then at most seven significant digits in fixed
// form (no leading zero before the point, no trailing zeros after it) or in exponent form.
//
// The digits come in two roundings, as the original conversion made them: the exact decimal
// value is first rounded to 16 significant digits and only those are rounded to seven, so a
// value just below a half at the eighth digit can still round up.
#include "runtime/number_format.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "runtime/console.h"

namespace pellix {

namespace {

constexpr std::size_t kConversionDigits = 16;
constexpr std::size_t kPrintedDigits = 7;
constexpr int kFixedLimit = 7;

// Every single widened to a double has an exact decimal expansion of at most 112 significant
// digits; asking for more than that after the point leaves nothing rounded.
constexpr int kExactPrecision = 120;

// A decimal number: the digits D (no leading zero) and the power of ten of the last digit.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

void DropTrailingZeros(Decimal& number) {
  while (number.digits.size() > 1 && number.digits.back() == '0') {
    number.digits.pop_back();
    ++number.exponent;
  }
}

// Keeps the first `count` digits, rounding a half up; a carry through all nines leaves "1".
void RoundToDigits(Decimal& number, std::size_t count) {
  if (number.digits.size() <= count) return;
  const bool roundUp = number.digits[count] >= '5';
  number.exponent += static_cast<int>(number.digits.size() - count);
  number.digits.resize(count);
  if (roundUp) {
    std::size_t position = count;
    while (position > 0 && number.digits[position - 1] == '9') {
      number.digits[position - 1] = '0';
      --position;
    }
    if (position == 0) {
      number.exponent += static_cast<int>(count);
      number.digits = "1";
    } else {
      ++number.digits[position - 1];
    }
  }
  DropTrailingZeros(number);
}

// The exact decimal value of a positive finite single.
Decimal ExactDecimal(float magnitude) {
  char text[kExactPrecision + 16];
  const std::to_chars_result result =
      std::to_chars(text, text + sizeof text, static_cast<double>(magnitude),
                    std::chars_format::scientific, kExactPrecision);
  const std::string_view scientific(text, static_cast<std::size_t>(result.ptr - text));
  const std::size_t exponentMark = scientific.find('e');
  Decimal number;
  for (char character : scientific.substr(0, exponentMark)) {
    if (character != '.') number.digits += character;
  }
  int firstDigitPower = 0;
  const std::string_view exponentText = scientific.substr(exponentMark + 1);
  std::from_chars(exponentText.data() + (exponentText.front() == '+' ? 1 : 0),
                  exponentText.data() + exponentText.size(), firstDigitPower);
  number.exponent = firstDigitPower - static_cast<int>(number.digits.size() - 1);
  DropTrailingZeros(number);
  return number;
}

std::string FixedForm(const Decimal& number, int pointPosition) {
  const int digitCount = static_cast<int>(number.digits.size());
  if (pointPosition >= digitCount) {
    return number.digits + std::string(static_cast<std::size_t>(pointPosition - digitCount), '0');
  }
  if (pointPosition > 0) {
    return number.digits.substr(0, static_cast<std::size_t>(pointPosition)) + "." +
           number.digits.substr(static_cast<std::size_t>(pointPosition));
  }
  return "." + std::string(static_cast<std::size_t>(-pointPosition), '0') + number.digits;
}

std::string ExponentForm(const Decimal& number, int pointPosition) {
  std::string text = number.digits.substr(0, 1);
  if (number.digits.size() > 1) text += "." + number.digits.substr(1);
  const int power = pointPosition - 1;
  text += power < 0 ? "E-" : "E+";
  const std::string powerDigits = std::to_string(power < 0 ? -power : power);
  if (powerDigits.size() < 2) text += '0';
  return text + powerDigits;
}

}  // namespace

std::string FormatNumber(float value) {
  // No count the programs print can be infinite or undefined; should such a value come, it is
  // named rather than given digits it does not have.
  if (std::isnan(value)) return " NAN";
  const std::string sign = std::signbit(value) && value != 0 ? "-" : " ";
  if (std::isinf(value)) return sign + "INF";
  if (value == 0) return sign + "0";

  Decimal number = ExactDecimal(std::fabs(value));
  RoundToDigits(number, kConversionDigits);
  RoundToDigits(number, kPrintedDigits);
  const int pointPosition = number.exponent + static_cast<int>(number.digits.size());
  if (std::abs(number.exponent) <= kFixedLimit && pointPosition <= kFixedLimit) {
    return sign + FixedForm(number, pointPosition);
  }
  return sign + ExponentForm(number, pointPosition);
}

void PrintNumber(float value) {
  PrintText(FormatNumber(value) + " ");
  PutChar('\r');
}

}  // namespace pellix
