// The console on a real terminal: a program of the tests' own runs on a pseudo-terminal, and
// the emulator on the other side shows what a user would see.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/pty_harness.h"
#include "tests/support/temp_dir.h"

namespace pellix {
namespace {

using testing::PtyOptions;
using testing::PtyRun;

const std::string kDriver = PELLIX_CONSOLE_DRIVER;

// Runs the driver to its end.
std::unique_ptr<PtyRun> RunDriver(const std::vector<std::string>& operations,
                                  const PtyOptions& options = {}) {
  auto run = std::make_unique<PtyRun>(kDriver, operations, options);
  EXPECT_TRUE(run->WaitForExit()) << run->ScreenText();
  return run;
}

// PC colours as the terminal's colour indexes.
constexpr int kAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

TEST(ConsoleTerminal, LinesOfTheScreenWidthAndOneMore) {
  auto run = RunDriver(
      {"line=" + std::string(80, 'a'), "line=next", "line=" + std::string(81, 'b'), "line=end"});
  EXPECT_EQ(run->exitStatus(), 0);
  EXPECT_EQ(run->RowText(0), std::string(80, 'a'));
  EXPECT_EQ(run->RowText(1), "next");
  EXPECT_EQ(run->RowText(2), std::string(80, 'b'));
  EXPECT_EQ(run->RowText(3), "b");
  EXPECT_EQ(run->RowText(4), "end");
  EXPECT_EQ(run->cursorRow(), 5);
  EXPECT_EQ(run->cursorColumn(), 0);
  EXPECT_TRUE(run->cursorVisible());
}

}  // namespace
}  // namespace pellix
