/*
 * Rounds a float's exact decimal expansion to seven significant digits in two integer steps, from
 * seventeen to sixteen and then to seven. It then drops trailing zeros and chooses plain or E
 * notation from where the first and last kept digits fall.
 */
#include "tests/support/number_format_reference.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pellix::testing {

std::string ReferenceFormatNumber(float value) {
  char exact[160];
  // The magnitude is printed here; the sign is added later from signbit.
  std::snprintf(exact, sizeof exact, "%.120e", std::fabs(static_cast<double>(value)));
  // exact is "d.ddd...de[+-]XX".
  std::int64_t first17 = exact[0] - '0';
  // Indices 2 to 17 skip the decimal point at index 1, giving seventeen digits in all.
  for (int i = 2; i < 18; ++i) first17 = first17 * 10 + (exact[i] - '0');
  int power = std::atoi(std::strchr(exact, 'e') + 1);  // of the first digit

  std::int64_t sixteen = first17 / 10 + (first17 % 10 >= 5 ? 1 : 0);
  // A carry out of sixteen nines adds a digit, so the number is scaled back and the exponent
  // rises.
  if (sixteen == 10'000'000'000'000'000) {
    sixteen /= 10;
    ++power;
  }
  const std::int64_t eighthDigit = sixteen / 100'000'000 % 10;
  // The rounding to seven works from the already rounded sixteen digits. Those digits are divided
  // by 10^9, and the eighth digit decides whether to round up.
  std::int64_t seven = sixteen / 1'000'000'000 + (eighthDigit >= 5 ? 1 : 0);
  if (seven == 10'000'000) {
    seven /= 10;
    ++power;
  }
  int count = 7;
  // The loop ends because `seven` is at least 10^6 for a non-zero value.
  while (seven % 10 == 0) {
    seven /= 10;
    --count;
  }
  const int lastPower = power - (count - 1);
  const int beforePoint = power + 1;

  std::string text = std::signbit(value) ? "-" : " ";
  char buffer[64];
  // For 0.001, `seven` becomes 1, power is -3 and lastPower is -3. The fraction "1" is padded to
  // "001" and there is no integer part, giving " .001". For 1e8, beforePoint is 9 and the result
  // is " 1E+08".
  if (std::abs(lastPower) <= 7 && beforePoint <= 7) {
    if (lastPower >= 0) {
      std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(seven));
      text += buffer + std::string(static_cast<std::size_t>(lastPower), '0');
    } else {
      // The digits after the point, padded with zeros in front to their place.
      std::int64_t scale = 1;
      for (int i = 0; i < -lastPower; ++i) scale *= 10;
      std::string fraction = std::to_string(seven % scale);
      fraction.insert(0, static_cast<std::size_t>(-lastPower) - fraction.size(), '0');
      if (seven / scale > 0) text += std::to_string(seven / scale);
      text += "." + fraction;
    }
  } else {
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(seven));
    const std::string digits = buffer;
    text += digits.substr(0, 1);
    if (digits.size() > 1) text += "." + digits.substr(1);
    std::snprintf(buffer, sizeof buffer, "E%+03d", power);
    text += buffer;
  }
  return text;
}

}  // namespace pellix::testing
