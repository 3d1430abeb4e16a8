// Texts that tests build again and again.
#pragma once

#include <string>

namespace pellix::testing {

// `count` Chinese characters (中), two cells each on the screen.
inline std::string ChineseText(int count) {
  std::string text;
  for (int k = 0; k < count; ++k) text += "\xE4\xB8\xAD";
  return text;
}

}  // namespace pellix::testing
