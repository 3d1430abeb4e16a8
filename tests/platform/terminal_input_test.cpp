// The terminal's reply to the question where its cursor is: the numbers between CSI and R, and
// the position taken from all that comes back, with the terminal's answers given through the
// system-call table.
#include "platform/terminal_input.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system_calls.h"
#include "platform/terminal_device.h"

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

// What the terminal sends back, byte by byte, and what the asking did.
struct Terminal {
  std::string input;
  std::size_t read = 0;
  std::string written;
  int flushes = 0;
};
Terminal terminal;

class CursorQuestion : public ::testing::Test {
 protected:
  CursorQuestion() {
    terminal = Terminal{};
    systemCalls.tcgetpgrp = [](int) { return pid_t{7}; };
    systemCalls.getpgrp = [] { return pid_t{7}; };
    systemCalls.tcsetattr = [](int, int, const termios*) { return 0; };
    systemCalls.tcflush = [](int, int) {
      ++terminal.flushes;
      return 0;
    };
    systemCalls.write = [](int, const void* bytes, std::size_t count) {
      terminal.written.append(static_cast<const char*>(bytes), count);
      return static_cast<long>(count);
    };
    // Everything the terminal sends is there at once; then nothing more comes.
    systemCalls.poll = [](pollfd* entry, nfds_t, int) {
      if (terminal.read >= terminal.input.size()) return 0;
      entry->revents = POLLIN;
      return 1;
    };
    systemCalls.read = [](int, void* buffer, std::size_t count) -> long {
      if (terminal.read >= terminal.input.size() || count == 0) {
        errno = EAGAIN;
        return -1;
      }
      *static_cast<char*>(buffer) = terminal.input[terminal.read++];
      return 1;
    };
  }

  ScopedSystemCalls calls;
};

TEST_F(CursorQuestion, TheLastPositionBeforeTheAttributesAnswer) {
  const struct Case {
    const char* name;
    std::string input;
    std::optional<CursorPlace> place;
    bool owedAfter;
  } cases[] = {
      {"answered", "\x1b[5;10R\x1b[?1;2c", CursorPlace{4, 9}, false},
      {"Shift-F3 typed ahead", "\x1b[1;2R\x1b[5;10R\x1b[?1;2c", CursorPlace{4, 9}, false},
      {"answered twice", "\x1b[5;10R\x1b[?1;2c\x1b[5;10R\x1b[?1;2c", CursorPlace{4, 9}, false},
      {"a key typed after the answer", "\x1b[5;10R\x1b[?62;22c\x1b[1;2R", CursorPlace{4, 9}, false},
      {"no position", "\x1b[?1;2c", std::nullopt, false},
      {"garbage", "\x1b[0;0R\xff\x1b[\x1b[?1;2c", std::nullopt, false},
      {"no attributes answer yet", "\x1b[5;10R", CursorPlace{4, 9}, true},
      {"nothing yet", "", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    terminal = Terminal{};
    terminal.input = c.input;
    const std::optional<CursorPlace> place = AskCursorPlace(3);
    EXPECT_EQ(terminal.written, "\x1b[6n\x1b[c");
    ASSERT_EQ(place.has_value(), c.place.has_value());
    if (place) {
      EXPECT_EQ(place->row, c.place->row);
      EXPECT_EQ(place->column, c.place->column);
    }
    EXPECT_EQ(ReplyOwed(), c.owedAfter);
    // What came after the answers is dropped at once; a reply still owed is dropped later.
    EXPECT_EQ(terminal.flushes, c.owedAfter ? 0 : 1);
  }
}

TEST_F(CursorQuestion, NotAskedInTheBackground) {
  systemCalls.getpgrp = [] { return pid_t{8}; };
  EXPECT_FALSE(AskCursorPlace(3).has_value());
  EXPECT_EQ(terminal.written, "");
}

}  // namespace
}  // namespace pellix::platform
