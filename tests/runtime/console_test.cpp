// The console model on the in-memory screen: wrapping, the fit test, scrolling that spares the
// bottom row, the control characters, colours and the redirected byte stream.
#include "runtime/console.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/cells.h"
#include "tests/doubles/memory_output.h"
#include "tests/doubles/memory_screen.h"
#include "tests/support/runtime_error.h"

namespace pellix {
namespace {

using platform::MemoryOutput;
using platform::MemoryScreen;

class ConsoleTest : public ::testing::Test {
 protected:
  // A screen of the given size with the cursor at the 1-based (row, column); row 0: unknown.
  void Start(int row = 1, int column = 1, int columns = 80, int rows = 25) {
    screen = std::make_unique<MemoryScreen>(columns, rows, row - 1, column - 1);
    AttachConsole(screen.get(), &output);
    InitConsole();
  }
  void Redirect() { consoleState.outputRedirected = true; }
  int Row() const { return consoleState.cursorRow; }
  int Column() const { return consoleState.cursorColumn; }

  std::unique_ptr<MemoryScreen> screen;
  MemoryOutput output;
};

TEST_F(ConsoleTest, InitialValuesBeforeAndAfterInit) {
  AttachConsole(nullptr, &output);
  EXPECT_TRUE(consoleState.screenUnavailable);
  EXPECT_EQ(consoleState.screenWidth, 80);
  EXPECT_EQ(consoleState.streamColumn, 1);
  Start(5, 12, 132, 50);
  EXPECT_EQ(consoleState.screenWidth, 132);
  EXPECT_EQ(consoleState.screenHeight, 50);
  EXPECT_EQ(consoleState.viewTop, 1);
  EXPECT_EQ(consoleState.viewBottom, 49);
  EXPECT_EQ(Row(), 5);
  EXPECT_EQ(Column(), 12);
  EXPECT_EQ(consoleState.textAttribute, 0x07);
  EXPECT_EQ(consoleState.fillAttribute, 0x07);
  EXPECT_FALSE(consoleState.scrollPending);
  EXPECT_FALSE(consoleState.screenTouched);
  EXPECT_TRUE(screen->cursorVisible());  // nothing happens to the screen before output
}

TEST_F(ConsoleTest, SizeIsCappedAt255) {
  Start(1, 1, 300, 400);
  EXPECT_EQ(consoleState.screenWidth, 255);
  EXPECT_EQ(consoleState.screenHeight, 255);
}

// The widest row: its last glyph leaves the cursor one column beyond it, where the next one
// wraps, and a TAB there still ends.
TEST_F(ConsoleTest, FullRowOf255ColumnsWrapsBeforeTheNextGlyph) {
  Start(1, 1, 300, 25);
  PrintText(std::string(255, 'x'));
  EXPECT_EQ(Row(), 1);
  EXPECT_EQ(Column(), 256);
  PrintText("y");
  EXPECT_EQ(screen->At(1, 0).character, "y");
  EXPECT_EQ(Row(), 2);
  EXPECT_EQ(Column(), 2);
  PrintText(std::string(250, 'z'));
  PutChar('\t');
  EXPECT_EQ(Row(), 3);
  EXPECT_EQ(Column(), 9);
}

TEST_F(ConsoleTest, TabOnARowNarrowerThanTheFirstStopEndsWithTheRow) {
  Start(1, 1, 5, 25);
  PrintText("ab");
  PutChar('\t');
  EXPECT_EQ(Row(), 1);
  EXPECT_EQ(Column(), 6);
  EXPECT_EQ(screen->RowText(0), "ab");
  PrintText("c");
  EXPECT_EQ(screen->RowText(1), "c");
}

TEST_F(ConsoleTest, UnknownCursorCountsAsTheBottomRow) {
  Start(0);
  EXPECT_EQ(Row(), 24);
  EXPECT_EQ(Column(), 1);
  EXPECT_TRUE(consoleState.scrollPending);
}

TEST_F(ConsoleTest, StartOnTheBottomRowWritesAboveItAfterOneScroll) {
  Start(25, 1);
  for (int row = 0; row < 25; ++row) screen->Fill(row, "old " + std::to_string(row + 1));
  EXPECT_EQ(Row(), 24);
  EXPECT_TRUE(consoleState.scrollPending);
  PrintText("first");
  EXPECT_EQ(screen->RowText(0), "old 2");
  EXPECT_EQ(screen->RowText(22), "old 24");
  EXPECT_EQ(screen->RowText(23), "first");
  PrintLine("");  // the line end at the bottom of the region scrolls again
  EXPECT_EQ(screen->RowText(22), "first");
  EXPECT_EQ(Row(), 24);
  EXPECT_EQ(screen->RowText(24), "old 25");  // the bottom row keeps its content
  EXPECT_FALSE(consoleState.scrollPending);
  EXPECT_FALSE(screen->cursorVisible());
}

TEST_F(ConsoleTest, LinesOfTheScreenWidthAndOneMore) {
  Start();
  PrintLine(std::string(80, 'a'));
  EXPECT_EQ(Row(), 2);
  PrintLine("next");
  EXPECT_EQ(screen->RowText(1), "next");  // no empty row between
  PrintLine(std::string(80, 'b') + "c");
  EXPECT_EQ(screen->RowText(2), std::string(80, 'b'));
  EXPECT_EQ(screen->RowText(3), "c");
  EXPECT_EQ(Row(), 5);
  EXPECT_EQ(Column(), 1);
}

TEST_F(ConsoleTest, FullRowWrapsOnlyWhenAFurtherGlyphComes) {
  Start();
  PrintText(std::string(80, 'x'));
  EXPECT_EQ(Row(), 1);
  EXPECT_EQ(Column(), 81);
  PrintText("y");  // does not fit: line end first
  EXPECT_EQ(screen->RowText(1), "y");
}

struct FitCase {
  int column;
  std::size_t length;
  int row;      // row of the item's first character
  int column1;  // column of its first character
};

class FitTest : public ConsoleTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FitTest, PrintTextFitsOrStartsOnTheNextRow) {
  const FitCase& c = GetParam();
  Start(3, c.column);
  PrintText(std::string(c.length, 'z'));
  EXPECT_EQ(screen->At(c.row - 1, c.column1 - 1).character, "z");
  EXPECT_EQ(screen->At(c.row - 1, c.column1 - 1).attribute, 0x07);
  if (c.column1 > 1) {
    EXPECT_EQ(screen->At(c.row - 1, c.column1 - 2).character, " ");
  }
}

INSTANTIATE_TEST_SUITE_P(Columns, FitTest,
                         ::testing::Values(FitCase{71, 10, 3, 71}, FitCase{72, 10, 4, 1},
                                           FitCase{1, 80, 3, 1}, FitCase{1, 81, 3, 1},
                                           FitCase{2, 80, 4, 1}, FitCase{40, 300, 4, 1}));

TEST_F(ConsoleTest, FitTestCountsCells) {
  Start(1, 75);
  PrintText("\xC3\xA9t\xC3\xA9");  // five bytes, three cells
  EXPECT_EQ(Row(), 1);
  EXPECT_EQ(Column(), 78);
  EXPECT_EQ(screen->At(0, 74).character, "\xC3\xA9");
  PrintText("e\xCC\x81\xC3\xA9");  // five bytes, two cells for three free columns
  EXPECT_EQ(Row(), 1);
  EXPECT_EQ(Column(), 80);
  EXPECT_EQ(screen->At(0, 77).character, "e\xCC\x81");
  PrintText("\xE4\xB8\xAD");  // 中, two cells for one free column: next row
  EXPECT_EQ(Row(), 2);
  EXPECT_EQ(Column(), 3);
  EXPECT_EQ(screen->At(0, 78).character, "\xC3\xA9");
  EXPECT_EQ(screen->At(0, 79).character, " ");
}

// Each case: the text printed from column 1 and what every row shows (a wide character's
// second cell adds nothing), with the cursor after it.
struct WideCase {
  std::string text;
  int columns;
  std::vector<std::string> rows;
  int row;
  int column;
};

void PrintTo(const WideCase& c, std::ostream* out) {
  *out << ::testing::PrintToString(c.text) << " on " << c.columns << " columns";
}

class ConsoleWideTest : public ConsoleTest, public ::testing::WithParamInterface<WideCase> {};

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST_P(ConsoleWideTest, WideCharactersTakeTwoCellsAndNeverSplit) {
  const WideCase& c = GetParam();
  Start(1, 1, c.columns, 6);
  PrintText(c.text);
  for (std::size_t row = 0; row < c.rows.size(); ++row) {
    EXPECT_EQ(screen->RowText(static_cast<int>(row)), c.rows[row]) << "row " << row;
  }
  EXPECT_EQ(Row(), c.row);
  EXPECT_EQ(Column(), c.column);
  // Every wide character's second cell is its continuation.
  for (int row = 0; row < 6; ++row) {
    for (int column = 0; column < c.columns; ++column) {
      const std::string& cell = screen->At(row, column).character;
      if (platform::CharacterWidth(cell) == 2) {
        ASSERT_LT(column + 1, c.columns);
        EXPECT_EQ(screen->At(row, column + 1).character, "");
      }
    }
  }
}

const std::string kZhong = "\xE4\xB8\xAD";  // 中
const std::string kWen = "\xE6\x96\x87";    // 文

INSTANTIATE_TEST_SUITE_P(
    Rows, ConsoleWideTest,
    ::testing::Values(
        // The 46 characters of 92 + 4 cells: 40 on the first row, the rest on the second.
        WideCase{Repeat(kZhong + kWen, 23) + "|END",
                 80,
                 {Repeat(kZhong + kWen, 20), Repeat(kZhong + kWen, 3) + "|END"},
                 2,
                 17},
        // At the last column a wide character leaves a blank and goes on the next row.
        WideCase{
            std::string(79, 'a') + kZhong + "b", 80, {std::string(79, 'a'), kZhong + "b"}, 2, 4},
        WideCase{
            std::string(78, 'a') + kZhong + "b", 80, {std::string(78, 'a') + kZhong, "b"}, 2, 2},
        WideCase{Repeat(kZhong + kWen, 4) + "|END",
                 9,
                 {Repeat(kZhong + kWen, 2), Repeat(kZhong + kWen, 2) + "|", "END"},
                 3,
                 4},
        WideCase{"ab" + kZhong + "\x09x", 9, {"ab" + kZhong + "    x"}, 1, 10},
        WideCase{"e\xCC\x81" + kZhong + "\xCC\x80z", 9, {"e\xCC\x81" + kZhong + "\xCC\x80z"}, 1, 5},
        WideCase{"\xCC\x81"
                 "a",
                 9,
                 {" \xCC\x81"
                  "a"},
                 1,
                 3}));

TEST_F(ConsoleTest, MarksJoinTheCharacterWrittenLastWhereTheCursorStandsBehindIt) {
  Start(1, 1, 9, 6);
  SetColor(14);
  PrintText("ab" + kZhong);
  SetColor(2);
  PrintText("\xCC\x81");  // joins 中 in its own colour
  EXPECT_EQ(screen->At(0, 2).character, kZhong + "\xCC\x81");
  EXPECT_EQ(screen->At(0, 2).attribute, 0x0E);
  EXPECT_EQ(Column(), 5);
  PutChar(28);  // no longer right behind it: a mark stands on a blank of its own
  PrintText("\xCC\x80");
  EXPECT_EQ(screen->At(0, 5).character, " \xCC\x80");
  EXPECT_EQ(screen->At(0, 5).attribute, 0x02);
  PrintText("xxx");
  PrintText("\xCC\x80");  // a full row: the mark joins its last cell, nothing wraps
  EXPECT_EQ(screen->At(0, 8).character, "x\xCC\x80");
  EXPECT_EQ(Row(), 1);
  EXPECT_EQ(Column(), 10);
}

TEST_F(ConsoleTest, ACellWrittenOverHalfAWideCharacterBlanksTheOtherHalf) {
  Start(1, 1, 9, 6);
  SetColor(14);
  PrintText(kZhong + kWen);
  SetColor(2);
  PutChar(29);
  PutChar(29);
  PutChar(29);  // on the second half of 中
  PrintText("x");
  EXPECT_EQ(screen->RowText(0), " x" + kWen);
  EXPECT_EQ(screen->At(0, 0).attribute, 0x0E);
  PrintText("y");  // over the first half of 文
  EXPECT_EQ(screen->RowText(0), " xy");
  EXPECT_EQ(screen->At(0, 3).attribute, 0x0E);
}

TEST_F(ConsoleTest, ARunOfPrintableCharactersIsOneWrite) {
  Start();
  PrintText("Hello, world");
  EXPECT_EQ(screen->characterWrites(), 1);
  PrintText(
      "ab\x01"
      "cd");  // glyph of a control value goes alone
  EXPECT_EQ(screen->characterWrites(), 4);
  EXPECT_EQ(screen->RowText(0),
            "Hello, worldab\x01"
            "cd");
}

TEST_F(ConsoleTest, ScrollingSparesTheBottomRowAndFillsInTheCurrentColour) {
  Start(24, 1);
  screen->Fill(24, "status line", 0x1E);
  screen->Fill(0, "top");
  SetColor(14);
  PrintLine("one");
  PrintLine("two");
  EXPECT_EQ(Row(), 24);
  EXPECT_EQ(screen->RowText(21), "one");
  EXPECT_EQ(screen->RowText(22), "two");
  EXPECT_EQ(screen->RowText(23), "");
  EXPECT_EQ(screen->RowText(24), "status line");
  EXPECT_EQ(screen->At(24, 0).attribute, 0x1E);
  // Row 1 ("top") scrolled away; the other old rows moved up.
  EXPECT_NE(screen->RowText(0), "top");
  PrintLine("");
  EXPECT_EQ(screen->RowText(23), "");
  EXPECT_EQ(screen->At(23, 0).attribute, 0x0E);
  EXPECT_EQ(screen->At(23, 79).attribute, 0x0E);
}

TEST_F(ConsoleTest, LineEndOnTheBottomRowScrollsAndStaysAboveIt) {
  Start(24, 1);
  PutChar(31);  // cursor down stops at the last row of the region
  EXPECT_EQ(Row(), 24);
  consoleState.cursorRow = 25;  // as after the report on the bottom row
  PrintLine("x");
  EXPECT_EQ(Row(), 24);
}

struct ColorCase {
  int argument;
  int attribute;  // -1: error 5
};

TEST_F(ConsoleTest, SetColorAttributesAndRange) {
  const ColorCase cases[] = {{15, 0x0F}, {14, 0x0E}, {30, 0x8E}, {16, 0x80}, {31, 0x8F},
                             {0, 0x00},  {7, 0x07},  {32, -1},   {-1, -1},   {256, -1}};
  Start();
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(c.argument);
    SetColor(3);
    if (c.attribute < 0) {
      EXPECT_RUNTIME_ERROR(SetColor(static_cast<std::int16_t>(c.argument)), 5);
      EXPECT_EQ(consoleState.foreground, 3);
      EXPECT_EQ(consoleState.textAttribute, 0x03);
    } else {
      SetColor(static_cast<std::int16_t>(c.argument));
      EXPECT_EQ(consoleState.textAttribute, c.attribute);
      EXPECT_EQ(consoleState.fillAttribute, c.attribute);
    }
  }
}

TEST_F(ConsoleTest, ScreenOperationsWithoutAScreenRaise68) {
  AttachConsole(nullptr, &output);
  EXPECT_RUNTIME_ERROR(SetColor(14), 68);
  EXPECT_RUNTIME_ERROR(ClearScreen(), 68);
  EXPECT_RUNTIME_ERROR(PrintLine("x"), 68);
  consoleState.outputRedirected = true;
  PrintLine("still works");
  EXPECT_EQ(output.bytes(), "still works\r\n");
}

TEST_F(ConsoleTest, ClearScreenBlanksEveryRowInTheFillAttribute) {
  Start(10, 5);
  for (int row = 0; row < 25; ++row) screen->Fill(row, std::string(80, '#'));
  SetColor(12);
  ClearScreen();
  for (int row = 0; row < 25; ++row) {
    for (int column : {0, 79}) {
      EXPECT_EQ(screen->At(row, column).character, " ");
      EXPECT_EQ(screen->At(row, column).attribute, 0x0C);
    }
  }
  EXPECT_EQ(Row(), 1);
  EXPECT_EQ(Column(), 1);
  PrintLine("top");
  EXPECT_EQ(screen->RowText(0), "top");
}

TEST_F(ConsoleTest, RedirectedClearAndColourStillActOnTheScreen) {
  Start(25, 1);
  screen->Fill(5, "old");
  Redirect();
  SetColor(14);  // the first access: the pending scroll happens
  EXPECT_EQ(screen->RowText(4), "old");
  ClearScreen();
  EXPECT_EQ(screen->RowText(4), "");
  PrintLine("text");
  EXPECT_EQ(output.bytes(), "text\r\n");
  EXPECT_EQ(screen->RowText(0), "");
}

TEST_F(ConsoleTest, TabStops) {
  const int cases[][2] = {{1, 9}, {8, 9}, {9, 17}, {79, 81}, {80, 81}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    Start(3, c[0]);
    PutChar(9);
    EXPECT_EQ(Column(), c[1]);
    EXPECT_EQ(Row(), 3);
  }
  Start(3, 81 - 1);
  PrintText("x");  // row full
  PutChar(9);      // the blanks wrap like text
  EXPECT_EQ(Row(), 4);
  EXPECT_EQ(Column(), 9);
}

TEST_F(ConsoleTest, ControlCharactersMoveTheCursor) {
  struct Case {
    int row, column;
    std::uint8_t character;
    int toRow, toColumn;
  };
  const Case cases[] = {
      {5, 10, 11, 1, 1},  {5, 10, 28, 5, 11}, {5, 80, 28, 6, 1},    {24, 80, 28, 24, 80},
      {5, 10, 29, 5, 9},  {5, 1, 29, 4, 80},  {1, 1, 29, 1, 1},     {5, 10, 30, 4, 10},
      {1, 10, 30, 1, 10}, {5, 10, 31, 6, 10}, {24, 10, 31, 24, 10}, {25, 80, 28, 25, 80},
      {25, 1, 29, 25, 1}, {25, 5, 30, 25, 5}, {25, 5, 31, 25, 5},   {25, 5, 28, 25, 6},
      {5, 10, 10, 6, 1},  {5, 10, 13, 6, 1},  {5, 10, 7, 5, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int{c.character} << " at " << c.row << "," << c.column);
    Start(2, 1);
    consoleState.cursorRow = static_cast<std::uint8_t>(c.row);
    consoleState.cursorColumn = static_cast<std::uint8_t>(c.column);
    PutChar(c.character);
    EXPECT_EQ(Row(), c.toRow);
    EXPECT_EQ(Column(), c.toColumn);
  }
}

TEST_F(ConsoleTest, BellBeepsAndFormFeedClears) {
  Start(5, 1);
  screen->Fill(24, "bottom");
  PrintLine(
      "before\x07"
      "after");
  ASSERT_EQ(screen->tones().size(), 1u);
  EXPECT_EQ(screen->tones()[0].durationMs, 250);
  EXPECT_EQ(screen->RowText(4), "beforeafter");
  PrintText("one\x0Ctwo");
  EXPECT_EQ(screen->RowText(0), "two");
  EXPECT_EQ(screen->RowText(4), "");
  EXPECT_EQ(screen->RowText(24), "");
}

// Every bell rings, but the pauses of one run add up to at most a second: a verse full of bells
// cannot hold a login. A new run pauses again.
TEST_F(ConsoleTest, TonePausesOfARunAddUpToOneSecondAtMost) {
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    Start();
    PrintText(std::string(6, '\x07'));
    PutChar(7);
    std::vector<int> pauses;
    for (const MemoryScreen::Tone& tone : screen->tones()) pauses.push_back(tone.durationMs);
    EXPECT_EQ(pauses, (std::vector<int>{250, 250, 250, 250, 0, 0, 0}));
  }
}

TEST_F(ConsoleTest, OtherControlValuesAreGlyphs) {
  Start();
  PrintText(std::string("\x00\x01\x08\x0E\x1B\x7F\x9B", 7));
  EXPECT_EQ(Column(), 8);
  EXPECT_EQ(screen->At(0, 4).character, "\x1B");
}

TEST_F(ConsoleTest, RedirectedBytes) {
  Start();
  Redirect();
  PrintLine("");
  PrintText("a\nb\rc\x07\x09|\x0C");
  PrintLine(std::string(1, '\x1B') + "[2J");
  EXPECT_EQ(output.bytes(), "\r\na\r\nb\r\nc\x07\x09|\x0C\x1B[2J\r\n");
  EXPECT_FALSE(consoleState.screenTouched);
  EXPECT_TRUE(screen->tones().empty());
}

TEST_F(ConsoleTest, RedirectedFitTestUsesTheStreamColumn) {
  Start();
  Redirect();
  PrintText(std::string(75, '.'));
  PrintText("12345");  // fits: ends in column 80
  PrintText("6");      // does not: a line end first
  EXPECT_EQ(output.bytes(), std::string(75, '.') + "12345\r\n6");
  EXPECT_EQ(consoleState.streamColumn, 2);
  PrintText("\t");
  EXPECT_EQ(consoleState.streamColumn, 9);
  consoleState.streamColumn = 255;
  PrintText("ab");  // more columns used than the width: a line end first
  EXPECT_EQ(consoleState.streamColumn, 3);
  consoleState.streamColumn = 250;
  PutChar(9);
  EXPECT_EQ(consoleState.streamColumn, 1);  // 257 counts modulo 256
}

TEST_F(ConsoleTest, CloseConsoleShowsTheCursorBelowTheLastLine) {
  Start(3, 1);
  PrintLine("last");
  EXPECT_FALSE(screen->cursorVisible());
  CloseConsole();
  EXPECT_TRUE(screen->cursorVisible());
  EXPECT_EQ(screen->cursorRow(), 3);
  EXPECT_EQ(screen->cursorColumn(), 0);
}

TEST_F(ConsoleTest, CloseConsoleLeavesAnUntouchedScreenAlone) {
  Start(7, 3);
  screen->SetCursorVisible(true);
  CloseConsole();
  EXPECT_EQ(screen->cursorRow(), 6);
  EXPECT_EQ(screen->cursorColumn(), 2);
}

TEST_F(ConsoleTest, ReportLineEndsFollowTheScreensCursor) {
  Start(23, 5);
  PrintText("x");
  NoteReportLineEnd();
  EXPECT_EQ(Row(), 24);
  EXPECT_EQ(Column(), 1);
  NoteReportLineEnd();
  NoteReportLineEnd();
  EXPECT_EQ(Row(), 25);  // the report scrolled the whole screen under it
  Redirect();
  consoleState.cursorRow = 3;
  NoteReportLineEnd();
  EXPECT_EQ(Row(), 3);  // bytes into a file move nothing on the screen
}

}  // namespace
}  // namespace pellix
