// The full-screen terminal's bytes, with writes and sleeps caught in the system-call table: a
// screen shown in the bottom rows of a taller terminal places and scrolls in the terminal's
// rows, and a tone pauses only as long as it is asked to.
#include "platform/terminal_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system_calls.h"
#include "tests/support/caught_output.h"

namespace pellix::platform {
namespace {

using testing::CaughtOutputTest;
class TerminalScreenTest : public CaughtOutputTest {};

// The bytes of a scroll of the whole region and a row drawn after it, on a screen of 4 rows
// shown from the terminal's row `firstRow` (0-based).
std::string ScrollAndDraw(int firstRow) {
  CaughtOutputTest::written.clear();
  {
    TerminalScreen screen(1, 10, 4, firstRow, "\n", true);
    screen.ScrollUp(0, 2, 1, 0x07);
    screen.WriteCharacters(2, 0, "new", 0x07);
    screen.SetCursor(2, 3);
    screen.EndUpdate();
  }
  return CaughtOutputTest::written;
}

TEST_F(TerminalScreenTest, ATallerTerminalShowsTheScreenInItsBottomRows) {
  const struct Case {
    int firstRow;
    std::string bytes;
  } cases[] = {
      // The region from the terminal's top row to the screen's third: the rows above the screen
      // scroll with it.
      {0, "\x1b[1;3r\x1b[3H\n\x1b[0mnew\x1b[r\x1b[3;4H"},
      {5, "\x1b[1;8r\x1b[8H\n\x1b[0mnew\x1b[r\x1b[8;4H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstRow);
    EXPECT_EQ(ScrollAndDraw(c.firstRow), c.bytes);
  }
}

TEST_F(TerminalScreenTest, ARegionBelowTheScreensTopLeavesTheRowsAboveAlone) {
  TerminalScreen screen(1, 10, 4, 5, "\n", true);
  screen.ScrollUp(1, 2, 1, 0x07);
  screen.EndUpdate();
  EXPECT_TRUE(written.starts_with("\x1b[7;8r\x1b[8H\n")) << written;
}

TEST_F(TerminalScreenTest, ATonePausesOnlyAsLongAsAsked) {
  TerminalScreen screen(1, 10, 4, 0, "\n", true);
  screen.Beep(250);
  screen.Beep(0);
  EXPECT_EQ(written, "\a\a");
  EXPECT_EQ(sleptMs, (std::vector<long>{250}));
}

}  // namespace
}  // namespace pellix::platform
