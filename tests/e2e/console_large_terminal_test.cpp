// The programs on a terminal larger than the console's 255 rows and columns: the screen is the
// terminal's bottom 255 rows and its leftmost 255 columns. Nothing is drawn above it, and when
// the console scrolls the rows above scroll with it, so that every old line goes up into the
// scrollback in order and none is lost or overwritten.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/pty_harness.h"
#include "tests/support/temp_dir.h"

namespace pellix {
namespace {

using testing::ExpectSameMode;
using testing::PtyOptions;
using testing::PtyRun;

const std::string kPellix2 = PELLIX2_PROGRAM;
const std::string kPellscan = PELLSCAN_PROGRAM;
const std::string kDriver = PELLIX_CONSOLE_DRIVER;
constexpr int kRows = 300;
constexpr int kOldLines = 400;
constexpr int kFirstScreenRow = kRows - 255;

// A terminal after 400 lines of output, the cursor on the blank bottom row under them.
PtyOptions FullTerminal(int columns) {
  PtyOptions options;
  options.columns = columns;
  options.rows = kRows;
  for (int line = 1; line <= kOldLines; ++line) {
    options.screenLines.push_back("old " + std::to_string(line));
  }
  options.screenLines.push_back("");
  options.cursorRow = kRows - 1;
  return options;
}

// Everything the terminal holds, its scrollback first, then its rows, each without the blanks
// that end it.
std::vector<std::string> History(const PtyRun& run) {
  std::vector<std::string> lines = run.scrollback();
  for (int row = 0; row < kRows; ++row) lines.push_back(run.RowText(row));
  return lines;
}

// The old lines are all there, in order and untouched, and the program's lines (given by their
// starts) come after them in order: nothing was drawn over them or above the screen.
void ExpectOldLinesThenOutput(const PtyRun& run, const std::vector<std::string>& output) {
  const std::vector<std::string> history = History(run);
  std::size_t at = 0;
  for (int line = 1; line <= kOldLines; ++line, ++at) {
    ASSERT_LT(at, history.size());
    ASSERT_EQ(history[at], "old " + std::to_string(line)) << "history line " << at;
  }
  for (const std::string& wanted : output) {
    while (at < history.size() && !history[at].starts_with(wanted)) {
      ASSERT_EQ(history[at].find("old"), std::string::npos) << "history line " << at;
      ++at;
    }
    ASSERT_LT(at, history.size()) << "missing: " << wanted;
    ++at;
  }
}

void ExpectTerminalSane(PtyRun& run) {
  EXPECT_TRUE(run.cursorVisible());
  ExpectSameMode(run.modeBefore(), run.ModeNow());
  // No scroll region is left behind: a line feed on the bottom row scrolls the whole terminal.
  const std::size_t before = run.scrollback().size();
  run.Feed("\x1b[" + std::to_string(kRows) + ";1HZ\r\n");
  EXPECT_EQ(run.RowText(kRows - 2), "Z");
  EXPECT_EQ(run.scrollback().size(), before + 1);
}

TEST(LargeTerminal, Pellix2ScrollsTheOldLinesIntoTheScrollback) {
  testing::TempDir folder;
  constexpr int kVerseLines = 300;  // more than the screen holds: the verse scrolls too
  std::string file = "PELLIX VERSE FILE 1.0\r\nNOCLS\r\n14\r\n1\r\n";
  std::vector<std::string> output = {"PELLIX2 1.0 [OS/2] - Bible verse of the day"};
  for (int line = 1; line <= kVerseLines; ++line) {
    output.push_back("Verse line " + std::to_string(line));
    file += output.back() + "\r\n";
  }
  folder.Write("PELLTEXT.DAT", file + "@\r\n");
  PtyRun run(kPellix2, {folder.path().string()}, FullTerminal(100));
  ASSERT_TRUE(run.WaitForExit(20000)) << run.ScreenText();
  EXPECT_EQ(run.exitStatus(), 0);
  ExpectOldLinesThenOutput(run, output);
  // The verse's last line is on the screen's last scrolling row, the cursor under it.
  EXPECT_EQ(run.RowText(kRows - 3), "Verse line 300");
  EXPECT_EQ(run.cursorRow(), kRows - 2);
  ExpectTerminalSane(run);
}

TEST(LargeTerminal, PellscanWritesUnderTheOldLines) {
  testing::TempDir folder;
  folder.Write("PELLTEXT.DAT", "PELLIX VERSE FILE 1.0\r\nNOCLS\r\n14\r\n1\r\nOne\r\n@\r\n");
  PtyOptions options = FullTerminal(300);
  options.workingDirectory = folder.path().string();
  PtyRun run(kPellscan, {}, options);
  ASSERT_TRUE(run.WaitForExit()) << run.ScreenText();
  EXPECT_EQ(run.exitStatus(), 0);
  ExpectOldLinesThenOutput(run, {"Total verses found in PELLTEXT.DAT are 1"});
  EXPECT_EQ(run.RowText(kRows - 3), "Total verses found in PELLTEXT.DAT are 1");
  EXPECT_EQ(run.cursorRow(), kRows - 2);
  // Two scrolls: the one owed for starting on the bottom row, and the line's end.
  EXPECT_EQ(run.scrollback().size(), static_cast<std::size_t>(kOldLines + 1 - kRows + 2));
  ExpectTerminalSane(run);
}

// A cursor above the screen counts as on its top row; the rows above stay as they were.
TEST(LargeTerminal, ACursorAboveTheScreenStartsOnItsTopRow) {
  PtyOptions options = FullTerminal(100);
  options.cursorRow = 10;
  options.cursorColumn = 3;
  PtyRun run(kDriver, {"text=here"}, options);
  ASSERT_TRUE(run.WaitForExit()) << run.ScreenText();
  EXPECT_EQ(run.RowText(kFirstScreenRow), "oldhere");
  for (int row = 0; row < kFirstScreenRow; ++row) {
    EXPECT_EQ(run.RowText(row), "old " + std::to_string(kOldLines - kRows + 2 + row));
  }
  EXPECT_EQ(run.RowText(kFirstScreenRow + 1),
            "old " + std::to_string(kOldLines - kRows + 3 + kFirstScreenRow));
  EXPECT_EQ(run.cursorRow(), kFirstScreenRow);
  ExpectTerminalSane(run);
}

// Wider than 255 columns: a full line is the leftmost 255 columns and wraps there.
TEST(LargeTerminal, AWideTerminalWrapsAtColumn255) {
  PtyRun run(kDriver, {"line=" + std::string(256, 'a'), "line=end"}, FullTerminal(300));
  ASSERT_TRUE(run.WaitForExit()) << run.ScreenText();
  EXPECT_EQ(run.RowText(kRows - 5), std::string(255, 'a'));
  EXPECT_EQ(run.RowText(kRows - 4), "a");
  EXPECT_EQ(run.RowText(kRows - 3), "end");
  ExpectOldLinesThenOutput(run, {std::string(255, 'a'), "a", "end"});
  ExpectTerminalSane(run);
}

}  // namespace
}  // namespace pellix
