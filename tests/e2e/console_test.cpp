// The console on a real terminal: a program of the tests' own runs on a pseudo-terminal, and
// the emulator on the other side shows what a user would see.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/pty_harness.h"
#include "tests/support/temp_dir.h"

namespace pellix {
namespace {

using testing::PtyOptions;
using testing::PtyRun;

// Every PtyRun in these tests starts this program, whose path comes from the build's
// PELLIX_CONSOLE_DRIVER definition.
const std::string kDriver = PELLIX_CONSOLE_DRIVER;

// Runs the driver to its end.
std::unique_ptr<PtyRun> RunDriver(const std::vector<std::string>& operations,
                                  const PtyOptions& options = {}) {
  auto run = std::make_unique<PtyRun>(kDriver, operations, options);
  // EXPECT rather than ASSERT, so that a driver that never ends still hands back its run; the
  // screen text is printed with the failure to show where it stopped.
  EXPECT_TRUE(run->WaitForExit()) << run->ScreenText();
  return run;
}

// A screen full of old text: "old 1" to "old 25".
PtyOptions FullScreen(int cursorRow, int cursorColumn = 0) {
  PtyOptions options;
  // Rows are numbered from 0 here, so row N holds "old N+1" and all 25 rows, the bottom one
  // included, are filled.
  for (int row = 1; row <= 24; ++row) options.screenLines.push_back("old " + std::to_string(row));
  options.screenLines.push_back("old 25");
  options.cursorRow = cursorRow;
  options.cursorColumn = cursorColumn;
  return options;
}

using testing::ExpectSameMode;
// Maps a PC colour number to the colour value the emulator reports for a cell.
constexpr const int* kAnsi = testing::kAnsiOfPcColor;

// Exactly 80 characters fill row 0 without leaving an empty row before "next"; 81 put the 81st 'b'
// alone on row 3.
TEST(ConsoleTerminal, LinesOfTheScreenWidthAndOneMore) {
  auto run = RunDriver(
      {"line=" + std::string(80, 'a'), "line=next", "line=" + std::string(81, 'b'), "line=end"});
  EXPECT_EQ(run->exitStatus(), 0);
  EXPECT_EQ(run->RowText(0), std::string(80, 'a'));
  EXPECT_EQ(run->RowText(1), "next");
  EXPECT_EQ(run->RowText(2), std::string(80, 'b'));
  EXPECT_EQ(run->RowText(3), "b");
  EXPECT_EQ(run->RowText(4), "end");
  // The cursor is shown again below the last line.
  EXPECT_EQ(run->cursorRow(), 5);
  EXPECT_EQ(run->cursorColumn(), 0);
  EXPECT_TRUE(run->cursorVisible());
  // The driver must hand the terminal back in the mode it found it in.
  ExpectSameMode(run->modeBefore(), run->ModeNow());
}

// 70 + 10 characters fit in 80 columns and share row 0; 71 + 10 would need 81, so the ten letters
// move whole to row 2. The empty line after a full row 0 only moves to row 1.
TEST(ConsoleTerminal, PrintTextFitsOrMovesToTheNextRow) {
  auto run = RunDriver({"text=" + std::string(70, '.'), "text=0123456789",
                        "line=", "text=" + std::string(71, ','), "text=ABCDEFGHIJ"});
  EXPECT_EQ(run->RowText(0), std::string(70, '.') + "0123456789");
  EXPECT_EQ(run->RowText(1), std::string(71, ','));
  EXPECT_EQ(run->RowText(2), "ABCDEFGHIJ");
}

TEST(ConsoleTerminal, StartsWhereTheCursorStandsWithoutClearing) {
  auto run = RunDriver({"text=mid"}, FullScreen(5, 10));
  EXPECT_EQ(run->RowText(4), "old 5");
  // Writing starts at column 10 of row 5 and pads the gap with spaces, leaving "old 6" in place.
  // The cursor ends at column 13, which is 10 plus the 3 letters.
  EXPECT_EQ(run->RowText(5), "old 6     mid");
  EXPECT_EQ(run->RowText(6), "old 7");
  EXPECT_EQ(run->cursorRow(), 5);
  EXPECT_EQ(run->cursorColumn(), 13);
}

// The cursor on the bottom row counts as one row too far, so the screen scrolls up by one ("old 1"
// is lost) and the text lands on row 23.
TEST(ConsoleTerminal, StartOnTheBottomRowWritesAboveIt) {
  auto run = RunDriver({"text=first"}, FullScreen(24));
  EXPECT_EQ(run->RowText(0), "old 2");
  EXPECT_EQ(run->RowText(22), "old 24");
  EXPECT_EQ(run->RowText(23), "first");
  EXPECT_EQ(run->RowText(24), "old 25");
}

TEST(ConsoleTerminal, ScrollingNeverMovesTheBottomRowAndFillsInTheCurrentColour) {
  auto run = RunDriver({"color=14", "lines=30", "color=3", "line="}, FullScreen(10));
  EXPECT_EQ(run->RowText(24), "old 25");
  EXPECT_EQ(run->RowText(20), "line 29");
  EXPECT_EQ(run->RowText(21), "line 30");
  EXPECT_EQ(run->RowText(22), "");
  EXPECT_EQ(run->RowText(23), "");
  for (int column : {0, 40, 79}) {
    SCOPED_TRACE(column);
    EXPECT_EQ(run->Cell(21, column).foreground, kAnsi[14]);
    EXPECT_EQ(run->Cell(22, column).foreground, kAnsi[14]);
    // Background 0 is a colour the program sent; -1 means the emulator's own default was never
    // overwritten.
    EXPECT_EQ(run->Cell(22, column).background, 0);
    EXPECT_EQ(run->Cell(23, column).foreground, kAnsi[3]);  // the freed row
    EXPECT_EQ(run->Cell(23, column).background, 0);
    EXPECT_EQ(run->Cell(24, column).background, -1);  // the bottom row is not ours
  }
}

TEST(ConsoleTerminal, ColoursAndBlink) {
  struct Case {
    int colour;
    int foreground;
    bool blink;
  };
  // From 16 upward a colour turns on blink and takes the foreground of the colour 16 below it, so
  // 30 behaves as 14 and 31 as 15.
  const Case cases[] = {{0, 0, false},   {1, 4, false}, {4, 1, false},         {6, 3, false},
                        {7, 7, false},   {8, 8, false}, {9, 12, false},        {14, 11, false},
                        {15, 15, false}, {16, 0, true}, {30, kAnsi[14], true}, {31, 15, true}};
  std::vector<std::string> operations;
  // One '#' per case, so case i is found in column i of row 0.
  for (const Case& c : cases) {
    operations.push_back("color=" + std::to_string(c.colour));
    operations.push_back("text=#");
  }
  auto run = RunDriver(operations);
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].colour);
    EXPECT_EQ(run->Cell(0, i).text, "#");
    EXPECT_EQ(run->Cell(0, i).foreground, cases[i].foreground);
    EXPECT_EQ(run->Cell(0, i).background, 0);
    EXPECT_EQ(run->Cell(0, i).blink, cases[i].blink);
  }
}

// NO_COLOR leaves every cell at the emulator's default colours, yet colour 20 still sets blink on
// row 1.
TEST(ConsoleTerminal, NoColorKeepsCellsAndPlacesButSendsNoColour) {
  PtyOptions options;
  options.noColor = "1";
  auto run = RunDriver({"color=12", "line=plain", "color=20", "text=x"}, options);
  EXPECT_EQ(run->RowText(0), "plain");
  EXPECT_EQ(run->Cell(0, 0).foreground, -1);
  EXPECT_EQ(run->Cell(0, 0).background, -1);
  EXPECT_TRUE(run->Cell(1, 0).blink);
}

TEST(ConsoleTerminal, ClearScreenBlanksEveryRowInTheCurrentColour) {
  // ClearScreen starts from a cursor at row 7, column 3, yet "top" lands on row 0, so clearing
  // also homes the cursor. Unlike scrolling, it blanks the bottom row as well, including row 24 in
  // the loop.
  auto run = RunDriver({"color=12", "clear", "line=top"}, FullScreen(7, 3));
  EXPECT_EQ(run->RowText(0), "top");
  for (int row = 1; row < 25; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(run->RowText(row), "");
    EXPECT_EQ(run->Cell(row, 0).background, 0);
    EXPECT_EQ(run->Cell(row, 79).foreground, kAnsi[12]);
  }
}

TEST(ConsoleTerminal, TabStopsFormFeedAndBell) {
  // The doubled backslash reaches the driver as the text \x09, which the driver decodes to the
  // byte.
  auto run =
      RunDriver({"line=\\x09a", "line=1234567\\x09b", "line=12345678\\x09c", "line=ring\\x07ring"});
  // Tab stops fall every 8 columns: column 0 and column 7 both tab to 8, and column 8 tabs on to
  // 16. The bell draws nothing and is counted once.
  EXPECT_EQ(run->RowText(0), "        a");
  EXPECT_EQ(run->RowText(1), "1234567 b");
  EXPECT_EQ(run->RowText(2), "12345678        c");
  EXPECT_EQ(run->RowText(3), "ringring");
  EXPECT_EQ(run->bells(), 1);
  // The form feed clears the screen after "a" and homes the cursor, so only "b" remains among 25
  // rows.
  auto cleared = RunDriver({"line=before", "text=a\\x0cb"}, FullScreen(3));
  EXPECT_EQ(cleared->RowText(0), "b");
  EXPECT_EQ(cleared->ScreenText(), "b\n" + std::string(24, '\n'));
}

TEST(ConsoleTerminal, EscapeSequencesAndC1CodesAreDrawnAsGlyphs) {
  // Clear, reset, alternate screen, scroll region, colour, C1 CSI raw and UTF-8 encoded, DEL.
  const std::string hostile =
      "\\x1b[2J\\x1bc\\x1b[?1049h\\x1b[5;10r\\x1b[31m\\x9b"
      "H\\xc2\\x9b"
      "2J\\x7f\\x00\\x1b]0;t\\x1b\\\\";
  // Every row other than row 5 must stay as it was, which shows that no clear, reset, alternate
  // screen or scroll region took effect.
  auto run = RunDriver({"text=" + hostile}, FullScreen(5));
  for (int row = 0; row < 25; ++row) {
    if (row != 5) {
      EXPECT_EQ(run->RowText(row), "old " + std::to_string(row + 1)) << row;
    }
  }
  const std::string row = run->RowText(5);
  // rfind from position 0 tests for a prefix: the row must begin with the glyphs of the bytes,
  // whatever follows them.
  EXPECT_EQ(
      row.rfind("\u2190[2J\u2190c\u2190[?1049h\u2190[5;10r\u2190[31m\u00a2H\u252c\u00a22J\u2302 "
                "\u2190]0;t\u2190\\",
                0),
      0u)
      << row;
  // Foreground 7 on 0 shows that the embedded colour sequence was drawn rather than obeyed.
  EXPECT_EQ(run->Cell(5, 0).foreground, 7);
  EXPECT_EQ(run->Cell(5, 0).background, 0);
  EXPECT_TRUE(run->cursorVisible());
}

TEST(ConsoleTerminal, Utf8CharactersTakeOneCellEach) {
  auto run = RunDriver({"line=caf\\xc3\\xa9 \\xe2\\x80\\x9cx\\xe2\\x80\\x9d!", "text=\\xc3("});
  // "café" takes columns 0 to 3, so the space is at column 4 and the opening quote at 5: é took a
  // single cell.
  EXPECT_EQ(run->RowText(0), "café “x”!");
  EXPECT_EQ(run->Cell(0, 4).text, " ");
  EXPECT_EQ(run->Cell(0, 5).text, "“");
  EXPECT_EQ(run->RowText(1), "├(");  // a broken sequence shows its bytes
}

TEST(ConsoleTerminal, RedirectedOutputGoesToTheFileAsBytes) {
  testing::TempDir folder;
  PtyOptions options = FullScreen(6);
  options.standardOutputFile = (folder.path() / "out").string();
  // With output redirected, lines end in CR LF, tab and bell pass through as raw bytes, colour
  // adds nothing, and the error report goes to the file too.
  auto run = RunDriver({"line=hello", "text=a\\x0ab\\x09c\\x07", "color=14", "line=", "error=53"},
                       options);
  EXPECT_EQ(testing::ReadFile(options.standardOutputFile),
            "hello\r\na\r\nb\tc\a\r\n\r\nFile not found in module CONSOLE  at address "
            "1000:0000\r\n");
  // The run still ends with status 255, as an error run does.
  EXPECT_EQ(run->exitStatus(), 255);  // no prompt waited for a key
  EXPECT_EQ(run->bells(), 0);
  EXPECT_EQ(run->RowText(6), "old 7");  // the screen was touched but nothing drawn
}

TEST(ConsoleTerminal, PromptIgnoresEarlyKeysAndLeavesTheModeAsItWas) {
  // Colour 32 lies beyond the blinking range and raises the "Illegal function call" report. The
  // pause leaves time to type before it.
  PtyRun run(kDriver, {"line=hello", "pause=300", "color=32"});
  ASSERT_TRUE(run.WaitForText("hello"));
  run.Type("x");  // before the prompt appears
  ASSERT_TRUE(run.WaitForText("Hit any key to return to system"));
  EXPECT_NE(run.ScreenText().find("Illegal function call in module CONSOLE  at address"),
            std::string::npos)
      << run.ScreenText();
  // Still running 1.5 seconds later, so the early "x" did not answer the prompt.
  EXPECT_TRUE(run.StillRunningAfter(1500));
  // An arrow key sends three bytes and is one key. Typed again should the first try have come
  // before the prompt had cleared what was typed before it.
  for (int attempt = 0; attempt < 5 && !run.exited(); ++attempt) {
    run.Type("\x1b[A");
    run.WaitForExit(1000);
  }
  ASSERT_TRUE(run.exited());
  EXPECT_EQ(run.exitStatus(), 255);
  // All three bytes of the arrow key were consumed, and none were echoed.
  EXPECT_EQ(run.PendingInput(), 0);
  EXPECT_EQ(run.ScreenText().find("[A"), std::string::npos);
  EXPECT_TRUE(run.cursorVisible());
  ExpectSameMode(run.modeBefore(), run.ModeNow());
}

TEST(ConsoleTerminal, EndingSignalDuringThePromptRestoresTheMode) {
  // Both signals are checked, each on a fresh run.
  for (int signalNumber : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    PtyRun run(kDriver, {"color=12", "line=before", "error=53"});
    ASSERT_TRUE(run.WaitForText("Hit any key to return to system"));
    run.StillRunningAfter(700);  // the prompt has switched the terminal to raw mode by now
    testing::EndBySignalAndExpectSaneTerminal(run, signalNumber);
  }
}

TEST(ConsoleTerminal, SigtermDuringOutputLeavesTheTerminalSane) {
  // Colour 30 keeps blinking yellow in effect while the lines flood out, so the signal comes with
  // colour and blink switched on.
  PtyRun run(kDriver, {"color=30", "flood"});
  ASSERT_TRUE(run.WaitForText("flood 200"));
  run.Signal(SIGTERM);
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.terminatingSignal(), SIGTERM);
  EXPECT_TRUE(run.cursorVisible());
  ExpectSameMode(run.modeBefore(), run.ModeNow());
  // What the shell writes next is in its own colours, and a line feed on the last row
  // scrolls the whole screen: no scroll region is left behind.
  const std::string secondRow = run.RowText(1);
  // Written straight to the emulator, as a shell would: the cursor goes to row 25, column 1
  // (counted from 1), then X and a line feed. The feed scrolls the whole screen, leaving X on row
  // 23 and moving row 1 to row 0.
  run.Feed("\x1b[25;1HX\n");
  EXPECT_EQ(run.Cell(23, 0).text, "X");
  EXPECT_EQ(run.Cell(23, 0).foreground, -1);
  EXPECT_EQ(run.Cell(23, 0).background, -1);
  EXPECT_FALSE(run.Cell(23, 0).blink);
  EXPECT_EQ(run.RowText(0), secondRow);
}

// The terminal never answers the cursor position query, so the driver assumes the bottom row. The
// real cursor on row 3 is ignored: the screen scrolls up one and "x" lands on row 23.
TEST(ConsoleTerminal, SilentTerminalCountsAsTheBottomRow) {
  PtyOptions options = FullScreen(3);
  options.replies = testing::Replies::kNever;
  auto run = RunDriver({"text=x"}, options);
  EXPECT_EQ(run->RowText(0), "old 2");
  EXPECT_EQ(run->RowText(23), "x");
  EXPECT_EQ(run->RowText(24), "old 25");
  ExpectSameMode(run->modeBefore(), run->ModeNow());
}

TEST(ConsoleTerminal, DumbTerminalGetsCharactersAndLineEndsInOrder) {
  // On a dumb or unnamed terminal only characters and CR LF are sent: the colour and the clear
  // send nothing, and ESC is still shown as a glyph.
  for (const char* term : {"dumb", ""}) {
    SCOPED_TRACE(term);
    PtyOptions options;
    options.term = term;
    auto run = RunDriver(
        {"line=one", "color=14", "line=two", "clear", "text=th", "line=ree", "text=\\x1b!"},
        options);
    EXPECT_EQ(run->received(), "one\r\ntwo\r\nthree\r\n\u2190!");
  }
}

// A teletype too gets wide characters whole, the blank a wide character leaves at the end of a
// row, and marks right after the character they join.
TEST(ConsoleTerminal, DumbTerminalGetsWideCharactersAndMarksInOrder) {
  PtyOptions options;
  options.term = "dumb";
  options.columns = 9;
  // Two wide characters, each three UTF-8 bytes and two columns.
  const std::string zhongWen = "\\xE4\\xB8\\xAD\\xE6\\x96\\x87";
  // With 9 columns, "ab" and three wide characters fill 8. The fourth needs 2 columns with 1 left,
  // so a blank ends the row and that character starts the next. The combining mark is sent right
  // after the "e" it joins.
  auto run =
      RunDriver({"line=ab" + zhongWen + zhongWen + "|", "text=e", "text=\\xCC\\x81!"}, options);
  EXPECT_EQ(run->received(), "ab\u4E2D\u6587\u4E2D \r\n\u6587|\r\ne\u0301!");
  EXPECT_EQ(run->RowText(0), "ab\u4E2D\u6587\u4E2D");
  EXPECT_EQ(run->RowText(1), "\u6587|");
  EXPECT_EQ(run->RowText(2), "e\u0301!");
}

// A one-column terminal is refused as "Device unavailable" with status 255.
TEST(ConsoleTerminal, TooSmallATerminalIsNoScreen) {
  PtyOptions options;
  options.columns = 1;
  auto run = RunDriver({"line=x"}, options);
  EXPECT_EQ(run->exitStatus(), 255);
  EXPECT_NE(run->received().find("Device unavailable"), std::string::npos);
}

// Not a timing: how many bytes reach the terminal, against the same text and colours written
// once with plain sequences.
TEST(ConsoleTerminal, BytesSentForAVerseAndForAScreenOfScrolling) {
  std::vector<std::string> verse = {"color=15",
                                    "line=A banner line of the day",
                                    "line=       and its second line",
                                    "color=14",
                                    "line=",
                                    "line="};
  // The baseline sends each colour once as a plain SGR sequence and ends each line with CR LF.
  std::string plain =
      "\x1b[97mA banner line of the day\r\n       and its second line\r\n"
      "\x1b[93m\r\n\r\n";
  for (int line = 1; line <= 21; ++line) {
    std::string text = "Verse line " + std::to_string(line) +
                       " with words enough to fill most of a row of the screen.";
    verse.push_back("line=" + text);
    plain += text + "\r\n";
  }
  // Starting on the bottom row makes every line scroll.
  auto run = RunDriver(verse, FullScreen(24));
  EXPECT_EQ(run->RowText(22),
            "Verse line 21 with words enough to fill most of a row of the screen.");
  EXPECT_EQ(run->Cell(22, 0).foreground, kAnsi[14]);

  auto scrolling = RunDriver({"lines=25"}, FullScreen(24));
  std::string plainScrolling;
  for (int line = 1; line <= 25; ++line) plainScrolling += "line " + std::to_string(line) + "\r\n";
  EXPECT_EQ(scrolling->RowText(22), "line 25");

  // Byte counts are printed and recorded as test properties for comparison. Only the screen
  // contents are asserted.
  std::cout << "verse: " << run->received().size() << " bytes sent, " << plain.size()
            << " plain\nscrolling: " << scrolling->received().size() << " bytes sent, "
            << plainScrolling.size() << " plain\n";
  ::testing::Test::RecordProperty("verseBytes", static_cast<int>(run->received().size()));
  ::testing::Test::RecordProperty("scrollingBytes", static_cast<int>(scrolling->received().size()));
}

}  // namespace
}  // namespace pellix
