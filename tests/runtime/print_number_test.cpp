// A number as a print item: its sign blank and trailing blank count in the fit test, on the
// screen and in the redirected stream alike.
#include <gtest/gtest.h>

#include "runtime/console.h"
#include "runtime/number_format.h"
#include "tests/doubles/memory_output.h"
#include "tests/doubles/memory_screen.h"

namespace pellix {
namespace {

TEST(PrintNumberTest, TotalLineRedirected) {
  platform::MemoryOutput output;
  AttachConsole(nullptr, &output);
  consoleState.outputRedirected = true;
  PrintText("Total verses found in PELLTEXT.DAT are");
  PrintNumber(150);
  PrintNumber(-0.5f);
  EXPECT_EQ(output.bytes(), "Total verses found in PELLTEXT.DAT are 150 \r\n-.5 \r\n");
}

TEST(PrintNumberTest, ItemThatDoesNotFitStartsTheNextRow) {
  struct Case {
    int column;  // 1-based column of the cursor before the number
    int row;     // 0-based row where " 150 " lands
  };
  for (const Case& c : {Case{76, 0}, Case{77, 1}}) {
    SCOPED_TRACE(c.column);
    platform::MemoryOutput output;
    platform::MemoryScreen screen(80, 25, 0, c.column - 1);
    AttachConsole(&screen, &output);
    InitConsole();
    PrintNumber(150);
    EXPECT_EQ(screen.RowText(c.row).substr(c.row == 0 ? c.column - 1 : 0), " 150");
    EXPECT_EQ(consoleState.cursorRow, c.row + 2);
    EXPECT_EQ(consoleState.cursorColumn, 1);
  }
}

TEST(PrintNumberTest, ItemThatDoesNotFitInTheStreamStartsTheNextLine) {
  platform::MemoryOutput output;
  AttachConsole(nullptr, &output);
  consoleState.outputRedirected = true;
  PrintText(std::string(76, 'x'));
  PrintNumber(150);
  EXPECT_EQ(output.bytes(), std::string(76, 'x') + "\r\n 150 \r\n");
}

}  // namespace
}  // namespace pellix
