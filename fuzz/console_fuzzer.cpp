// The console model on a screen in memory of any size, with the cursor anywhere at the start,
// fed arbitrary texts, colours, characters and clearings, on the screen or redirected. After
// every operation ConsoleState keeps its invariants, the screen's cursor stays on the screen,
// and the only run-time error is 5 for a colour out of range; at the end no wide character is
// split.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "fuzz/check.h"
#include "platform/cells.h"
#include "platform/output.h"
#include "runtime/console.h"
#include "runtime/frame.h"
#include "runtime/number_format.h"
#include "tests/doubles/memory_output.h"
#include "tests/doubles/memory_screen.h"

namespace pellix::fuzz {
namespace {

// One line of the whole console state, for the message of a failed check.
std::string Describe(const ConsoleState& s) {
  return "size " + std::to_string(s.screenWidth) + "x" + std::to_string(s.screenHeight) + " view " +
         std::to_string(s.viewTop) + ".." + std::to_string(s.viewBottom) + " cursor " +
         std::to_string(s.cursorRow) + "," + std::to_string(s.cursorColumn) + " colour " +
         std::to_string(s.foreground) + "/" + std::to_string(s.background) + " attribute " +
         std::to_string(s.textAttribute);
}

// Checks the invariants of consoleState after an operation, and that the screen's own cursor,
// counted from 0, lies inside the columns and rows the fuzzer chose.
void CheckState(const platform::MemoryScreen& screen, int columns, int rows) {
  const ConsoleState& s = consoleState;
  const std::string state = Describe(s);
  FUZZ_CHECK(s.screenWidth >= 2 && s.screenHeight >= 2, state);
  // The view lies inside the screen and always leaves its last row below it: viewBottom is at most
  // screenHeight - 1.
  FUZZ_CHECK(s.viewTop >= 1 && s.viewTop <= s.viewBottom && s.viewBottom < s.screenHeight, state);
  FUZZ_CHECK(s.cursorRow >= 1 && s.cursorRow <= s.screenHeight, state);
  // The column may be one past the last, screenWidth + 1, but no further.
  FUZZ_CHECK(s.cursorColumn >= 1 && s.cursorColumn <= s.screenWidth + 1, state);
  FUZZ_CHECK(s.foreground <= 31 && s.background <= 15, state);
  // The attribute is rebuilt from the colours: background 1 and foreground 14 give 0x1E;
  // foreground 20 on background 0 gives 0x04 plus the 0x80 bit, so 0x84; background 9 counts as 1.
  std::uint8_t attribute =
      static_cast<std::uint8_t>(((s.background & 7) << 4) | (s.foreground & 15));
  if (s.foreground >= 16) attribute |= 0x80;
  FUZZ_CHECK(s.textAttribute == attribute, state);
  FUZZ_CHECK(screen.cursorRow() >= 0 && screen.cursorRow() < rows && screen.cursorColumn() >= 0 &&
                 screen.cursorColumn() < columns,
             state + "; screen cursor " + std::to_string(screen.cursorRow()) + "," +
                 std::to_string(screen.cursorColumn()));
}

// Every wide character has its second cell beside it, and every second cell its character.
void CheckCells(const platform::MemoryScreen& screen, int columns, int rows) {
  // Scans every cell of the memory screen: an empty character marks the right half of a wide
  // character to its left.
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const std::string& cell = screen.At(row, column).character;
      const std::string where = "cell " + std::to_string(row) + "," + std::to_string(column);
      if (cell.empty()) {
        FUZZ_CHECK(
            column > 0 && platform::CharacterWidth(screen.At(row, column - 1).character) == 2,
            where + ": a second half without its character");
      } else if (platform::CharacterWidth(cell) == 2) {
        FUZZ_CHECK(column + 1 < columns && screen.At(row, column + 1).character.empty(),
                   where + ": a wide character split");
      } else {
        FUZZ_CHECK(platform::CharacterWidth(cell) == 1, where + ": a cell of no width");
      }
    }
  }
}

}  // namespace
}  // namespace pellix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellix;
  using namespace pellix::fuzz;
  FuzzedDataProvider input(data, size);
  // Screens run from 2 by 2 to 300 by 60, matching the lower bound CheckState asks of the
  // console's own size.
  const int columns = input.ConsumeIntegralInRange(2, 300);
  const int rows = input.ConsumeIntegralInRange(2, 60);
  const bool knowsCursor = input.ConsumeBool();
  // When knowsCursor is false the screen is built with row -1 in place of a starting row.
  const int cursorRow = knowsCursor ? input.ConsumeIntegralInRange(0, rows - 1) : -1;
  const int cursorColumn = input.ConsumeIntegralInRange(0, columns - 1);
  const bool redirected = input.ConsumeBool();

  platform::MemoryScreen screen(columns, rows, cursorRow, cursorColumn);
  platform::MemoryOutput output;
  AttachConsole(&screen, &output);
  InitConsole();
  // Redirection is switched on only after InitConsole, over the state it set up.
  consoleState.outputRedirected = redirected;
  CheckState(screen, columns, rows);
  while (input.remaining_bytes() > 0) {
    const int operation = input.ConsumeIntegralInRange(0, 6);
    // Each operation is tried alone; a run-time error is checked and the loop goes on with the
    // next operation.
    try {
      switch (operation) {
        case 0:
          PrintLine(input.ConsumeRandomLengthString(300));
          break;
        case 1:
          PrintText(input.ConsumeRandomLengthString(300));
          break;
        case 2:
          SetColor(input.ConsumeIntegral<std::int16_t>());
          break;
        case 3:
          ClearScreen();
          break;
        case 4:
          PutChar(input.ConsumeIntegral<std::uint8_t>());
          break;
        case 5:
          PrintNumber(input.ConsumeFloatingPoint<float>());
          break;
        case 6:
          FlushScreen();
          NoteReportLineEnd();
          break;
      }
    } catch (const RuntimeError& error) {
      // Only SetColor may raise, and only error 5, for a colour out of range.
      FUZZ_CHECK(operation == 2 && error.number() == 5, "error " + std::to_string(error.number()) +
                                                            " from operation " +
                                                            std::to_string(operation));
    }
    CheckState(screen, columns, rows);
  }
  // Closing the console must leave the screen's cursor visible, and the operations must have left
  // no wide character split across cells.
  CloseConsole();
  FUZZ_CHECK(screen.cursorVisible(), "cursor hidden after the end");
  CheckCells(screen, columns, rows);
  return 0;
}
