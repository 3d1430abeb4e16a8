// Numeric fields: the text of one field read as a number and held as a 16-bit integer, and the
// number steps between working values and integers.
//
// A field that holds no number is worth 0, so an empty or wordy line is no error; text after
// the number is ignored, apart from a type suffix right behind it.
#include "runtime/numeric_fields.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

#include "runtime/frame.h"
#include "runtime/text_input.h"

namespace pellix {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Blanks, TABs and line ends inside a decimal number do not count.
bool IsIgnoredInNumber(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

struct Number {
  double value = 0;
  bool whole = true;          // the value is a whole number
  bool bitPattern16 = false;  // a hexadecimal or octal number of at most 16 bits
  std::size_t end = 0;        // where the text after the number begins
};

// "&H" hexadecimal, "&O" or a bare "&" octal; `at` is the "&".
Number ReadRadixNumber(std::string_view text, std::size_t at) {
  std::size_t position = at + 1;
  int radix = 8;
  if (position < text.size() && (text[position] == 'H' || text[position] == 'h')) {
    radix = 16;
    ++position;
  } else if (position < text.size() && (text[position] == 'O' || text[position] == 'o')) {
    ++position;
  }
  std::uint64_t pattern = 0;
  for (; position < text.size(); ++position) {
    char c = text[position];
    int digit;
    if (IsDigit(c)) {
      digit = c - '0';
    } else if (radix == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (radix == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      break;
    }
    if (digit >= radix) break;
    pattern = pattern * static_cast<unsigned>(radix) + static_cast<unsigned>(digit);
    if (pattern > 0xFFFFFFFFu) RaiseError(ErrorCode::kOverflow);
  }
  Number number;
  number.end = position;
  if (pattern <= 0xFFFF) {
    number.bitPattern16 = true;
    number.value = static_cast<std::int16_t>(static_cast<std::uint16_t>(pattern));
  } else {
    number.value = static_cast<std::int32_t>(static_cast<std::uint32_t>(pattern));
  }
  return number;
}

// Sign, digits, fraction and exponent ("E" or "D"), as the decimal text that from_chars takes.
// False when the text holds no digit of a number.
bool ReadDecimalNumber(std::string_view text, std::size_t position, Number& number) {
  std::string clean;
  auto skip = [&] {
    while (position < text.size() && IsIgnoredInNumber(text[position])) ++position;
  };
  auto digits = [&](std::string& into) {
    std::size_t count = 0;
    for (skip(); position < text.size() && IsDigit(text[position]); skip()) {
      into += text[position++];
      ++count;
    }
    return count;
  };
  if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
    if (text[position] == '-') clean += '-';
    ++position;
  }
  std::string integerPart;
  std::size_t mantissaDigits = digits(integerPart);
  std::string fraction;
  if (position < text.size() && text[position] == '.') {
    ++position;
    mantissaDigits += digits(fraction);
  }
  if (mantissaDigits == 0) return false;
  clean += integerPart.empty() ? "0" : integerPart;
  if (!fraction.empty()) clean += '.' + fraction;
  long exponentSign = 1;
  std::string exponent;
  if (position < text.size() && (text[position] == 'E' || text[position] == 'e' ||
                                 text[position] == 'D' || text[position] == 'd')) {
    ++position;
    skip();
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
      if (text[position] == '-') exponentSign = -1;
      ++position;
    }
    digits(exponent);
    if (!exponent.empty()) clean += (exponentSign < 0 ? "e-" : "e") + exponent;
  }
  number.end = position;

  double value = 0;
  auto [end, error] = std::from_chars(clean.data(), clean.data() + clean.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Out of range is either too large for double precision or too small to be anything but 0;
    // which one, the place of the first significant digit and the exponent tell together.
    const std::size_t firstSignificant = (integerPart + fraction).find_first_not_of('0');
    const long placesBeforePoint =
        firstSignificant == std::string::npos
            ? 0
            : static_cast<long>(integerPart.size()) - static_cast<long>(firstSignificant);
    const long exponentValue =
        exponentSign * (exponent.size() > 9 ? 999999999L : std::stol("0" + exponent));
    if (placesBeforePoint + exponentValue > 0) RaiseError(ErrorCode::kOverflow);
    value = 0;
  }
  number.value = value;
  number.whole = std::trunc(value) == value;
  return true;
}

void CheckSuffix(char suffix, const Number& number) {
  double value = number.value;
  switch (suffix) {
    case '%':
      if (!number.whole || value < -32768.0 || value > 32767.0)
        RaiseError(ErrorCode::kTypeMismatch);
      break;
    case '&':
      if (!number.whole || value < -2147483648.0 || value > 2147483647.0) {
        RaiseError(ErrorCode::kTypeMismatch);
      }
      break;
    case '@': {
      // A currency value: a signed 64-bit count of ten-thousandths, so from
      // -922337203685477.5808 to 922337203685477.5807.
      constexpr long double kTwoToThe63 = 9223372036854775808.0L;
      const long double tenThousandths = static_cast<long double>(value) * 10000.0L;
      if (!(tenThousandths >= -kTwoToThe63 && tenThousandths < kTwoToThe63)) {
        RaiseError(ErrorCode::kTypeMismatch);
      }
      break;
    }
    default:  // "!" and "#" are any number
      break;
  }
}

}  // namespace

std::int16_t ParseNumber(std::string_view field) {
  std::size_t position = 0;
  while (position < field.size() &&
         (field[position] == ' ' || field[position] == '\t' || field[position] == '\n')) {
    ++position;
  }
  Number number;
  if (position < field.size() && field[position] == '&') {
    number = ReadRadixNumber(field, position);
  } else if (!ReadDecimalNumber(field, position, number)) {
    return 0;
  }
  if (number.end < field.size()) CheckSuffix(field[number.end], number);
  if (number.bitPattern16) return static_cast<std::int16_t>(number.value);
  // Stored as any working value is: ties to the even neighbour, Overflow beyond 16 bits.
  return StoreInteger(number.value);
}

std::int16_t ReadInteger(std::int16_t channel) {
  return ParseNumber(ReadNumericField(channel));
}

// ---------------------------------------------------------------------------------------------
// Number steps

WorkingValue IntegerToWorking(std::int16_t value) {
  return static_cast<WorkingValue>(value);
}

WorkingValue IntegerPart(WorkingValue value) {
  return std::floor(value);
}

std::int16_t StoreInteger(WorkingValue value) {
  WorkingValue whole = std::floor(value);
  const WorkingValue fraction = value - whole;
  if (fraction > 0.5L || (fraction == 0.5L && std::fmod(whole, 2.0L) != 0)) whole += 1.0L;
  // Beyond the 16-bit range (or not a number at all) the store overflows.
  if (!(whole >= -32768.0L && whole <= 32767.0L)) RaiseError(ErrorCode::kOverflow);
  return static_cast<std::int16_t>(whole);
}

}  // namespace pellix
