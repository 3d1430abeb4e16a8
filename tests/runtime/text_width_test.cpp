// Widths of text as the console draws it.
#include "runtime/text_width.h"

#include <gtest/gtest.h>

#include <string>

namespace pellix {
namespace {

// One width rule: cells as the console draws them.
TEST(ScreenWidthTest, CellsAsTheConsoleDrawsThem) {
  std::string chinese;
  for (int k = 0; k < 44; ++k) chinese += "\xE4\xB8\xAD";  // 中
  struct Case {
    std::string text;
    std::size_t width;
  };
  for (const Case& c :
       {Case{"plain", 5}, Case{"a\tb", 9}, Case{chinese, 88}, Case{"e\xCC\x81", 1},
        Case{"\a\x0B\x0C\x1C\x1F", 0}, Case{"long line\nab", 9}, Case{"\x82\x01", 2}}) {
    EXPECT_EQ(ScreenWidth(c.text), c.width) << c.text;
  }
  EXPECT_EQ(BytesWithin(chinese, 5), 6u);
  EXPECT_EQ(BytesWithin("abc", 2), 2u);
}

}  // namespace
}  // namespace pellix
