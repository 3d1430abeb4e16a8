// The terminal's reply to the question where its cursor is: the numbers between CSI and R.
#include "platform/terminal_input.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace pellix::platform {
namespace {

TEST(TerminalInputTest, ACursorReplyIsTwoNumbersFromOne) {
  const struct Case {
    std::string_view numbers;
    std::optional<CursorPlace> place;
  } cases[] = {
      {"1;1", CursorPlace{0, 0}},
      {"25;80", CursorPlace{24, 79}},
      {"007;012", CursorPlace{6, 11}},
      {"2147483647;1", CursorPlace{2147483646, 0}},
      {"0;5", std::nullopt},
      {"5;0", std::nullopt},
      {"5", std::nullopt},
      {"5;", std::nullopt},
      {";5", std::nullopt},
      {"5;6;7", std::nullopt},
      {"?5;6", std::nullopt},
      {"2147483648;1", std::nullopt},
      {"1;99999999999", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numbers);
    const std::optional<CursorPlace> place = ParseCursorReply(c.numbers);
    ASSERT_EQ(place.has_value(), c.place.has_value());
    if (place) {
      EXPECT_EQ(place->row, c.place->row);
      EXPECT_EQ(place->column, c.place->column);
    }
  }
}

}  // namespace
}  // namespace pellix::platform
