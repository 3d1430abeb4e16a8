// Opening the controlling terminal, with the terminal's answers given through the system-call
// table: a terminal that cannot be had, or is too small, is no screen and leaves no descriptor
// open; an unknown size is 80 by 24, and a side above 255 is cut to 255.
#include "platform/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/system_calls.h"

namespace pellix::platform {
namespace {

// Each field picks one answer the faked calls give; left at their defaults they make a terminal of
// 80 columns and 25 rows that opens and tells its size.
struct Answers {
  bool opens = true;
  bool isTerminal = true;
  bool knowsSize = true;
  int columns = 80;
  int rows = 25;
};
Answers answers;
// Opens minus closes made through the table, so zero after a case means every descriptor opened
// there was closed again.
int openDescriptors = 0;

class TerminalTest : public ::testing::Test {
 protected:
  TerminalTest() {
    answers = Answers{};
    openDescriptors = 0;
    systemCalls.open = [](const char*, int) {
      if (!answers.opens) {
        errno = ENXIO;
        return -1;
      }
      ++openDescriptors;
      // A real descriptor on /dev/null is opened so that the real close in the faked close has
      // something to close.
      return RealSystemCalls().open("/dev/null", O_RDWR | O_CLOEXEC);
    };
    systemCalls.close = [](int descriptor) {
      --openDescriptors;
      return RealSystemCalls().close(descriptor);
    };
    systemCalls.tcgetattr = [](int, termios* mode) {
      if (!answers.isTerminal) {
        errno = ENOTTY;
        return -1;
      }
      // A zeroed mode is enough for the terminal to count as one.
      std::memset(mode, 0, sizeof *mode);
      return 0;
    };
    systemCalls.windowSize = [](int, winsize* size) {
      if (!answers.knowsSize) {
        errno = EINVAL;
        return -1;
      }
      size->ws_col = static_cast<unsigned short>(answers.columns);
      size->ws_row = static_cast<unsigned short>(answers.rows);
      return 0;
    };
  }

  ScopedSystemCalls calls;
};

TEST_F(TerminalTest, NoTerminalOrOneTooSmallIsNoScreen) {
  const struct Case {
    const char* name;
    Answers answers;
  } cases[] = {
      {"no controlling terminal", {.opens = false}},
      {"not a terminal", {.isTerminal = false}},
      {"one column", {.columns = 1, .rows = 25}},
      {"one row", {.columns = 80, .rows = 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The designated initializers leave the unnamed fields at their defaults, so "one column" is a
    // terminal that opens, is a terminal and is 1 by 25.
    answers = c.answers;
    EXPECT_EQ(OpenControllingTerminal(), nullptr);
    EXPECT_EQ(openDescriptors, 0);
  }
}

TEST_F(TerminalTest, TheSizeIsTheTerminalsWithinLimits) {
  const struct Case {
    Answers answers;
    int columns;
    int rows;
  } cases[] = {
      {{.columns = 132, .rows = 43}, 132, 43},    {{.columns = 2, .rows = 2}, 2, 2},
      {{.columns = 300, .rows = 1000}, 255, 255}, {{.knowsSize = false}, 80, 24},
      {{.columns = 0, .rows = 50}, 80, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.columns << "x" << c.rows);
    answers = c.answers;
    {
      std::unique_ptr<TerminalSession> terminal = OpenControllingTerminal();
      ASSERT_NE(terminal, nullptr);
      EXPECT_EQ(terminal->screen().GetMode().columns, c.columns);
      EXPECT_EQ(terminal->screen().GetMode().rows, c.rows);
      // A second open while the first session lives gives nothing; the block then ends the session
      // before the descriptor count is checked.
      EXPECT_EQ(OpenControllingTerminal(), nullptr) << "one terminal per process";
    }
    EXPECT_EQ(openDescriptors, 0);
  }
}

}  // namespace
}  // namespace pellix::platform
