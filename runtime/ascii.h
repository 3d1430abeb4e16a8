// Upper case as names, keywords and command tails know it: the 26 ASCII letters only, whatever
// the locale, so that no byte of another script changes.
#pragma once

#include <string>
#include <string_view>

namespace pellix {

constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string AsciiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

}  // namespace pellix
