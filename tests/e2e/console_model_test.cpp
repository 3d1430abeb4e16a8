// The console model against the real terminal: random runs of console operations, each carried
// out once on the in-memory screen and once through the test driver on a pseudo-terminal; every
// cell's glyph and colours and the final cursor must agree, wide characters and combining marks
// included, on screens down to two columns. Half the runs use a terminal that
// does not turn LF into CR LF, which takes the terminal side's other line-end path.
#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cells.h"
#include "platform/output.h"
#include "runtime/console.h"
#include "tests/doubles/memory_output.h"
#include "tests/doubles/memory_screen.h"
#include "tests/support/pty_harness.h"

namespace pellix {
namespace {

const std::string kDriver = PELLIX_CONSOLE_DRIVER;

struct Operation {
  std::string kind;  // line, text, char, color, clear
  std::string text;
  int number = 0;
};

// How the driver takes a string on its command line: \xNN for every byte outside printable
// ASCII, \\ for the backslash.
std::string DriverText(const std::string& bytes) {
  std::string out;
  for (unsigned char byte : bytes) {
    if (byte == '\\') {
      out += "\\\\";
    } else if (byte < 32 || byte >= 127) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

std::string DriverArgument(const Operation& operation) {
  if (operation.kind == "line" || operation.kind == "text") {
    return operation.kind + "=" + DriverText(operation.text);
  }
  if (operation.kind == "char" || operation.kind == "color") {
    return operation.kind + "=" + std::to_string(operation.number);
  }
  return operation.kind;
}

void Apply(const Operation& operation) {
  if (operation.kind == "line") PrintLine(operation.text);
  if (operation.kind == "text") PrintText(operation.text);
  if (operation.kind == "char") PutChar(static_cast<std::uint8_t>(operation.number));
  if (operation.kind == "color") SetColor(static_cast<std::int16_t>(operation.number));
  if (operation.kind == "clear") ClearScreen();
}

// UTF-8 characters by the cells they take; libvterm, the terminal of these tests, agrees with
// the console's widths on each (TerminalAgreesOnTheWidths pins it).
const char* const kWide[] = {"\u4E2D", "\u6587",     "\uAC00", "\uFF21",
                             "\u3042", "\U0001F600", "\u3000", "\U00020000"};
const char* const kMarks[] = {"\u0301", "\u0300", "\u0327", "\u05B0", "\u200D"};
const char* const kNarrow[] = {"\u00E9", "\u00F1", "\u263A", "\u00A0", "\u2764"};

// The cells libvterm gives a character: where its cursor goes after it.
int TerminalWidth(const std::string& character) {
  VTerm* vterm = vterm_new(2, 10);
  vterm_set_utf8(vterm, 1);
  VTermState* state = vterm_obtain_state(vterm);
  vterm_state_reset(state, 1);
  const std::string bytes = "a" + character;
  vterm_input_write(vterm, bytes.data(), bytes.size());
  VTermPos position;
  vterm_state_get_cursorpos(state, &position);
  vterm_free(vterm);
  return position.col - 1;
}

TEST(ConsoleModelAgainstTerminal, TerminalAgreesOnTheWidths) {
  for (const char* character : kWide) EXPECT_EQ(TerminalWidth(character), 2) << character;
  for (const char* character : kMarks) EXPECT_EQ(TerminalWidth(character), 0) << character;
  for (const char* character : kNarrow) EXPECT_EQ(TerminalWidth(character), 1) << character;
  for (const char* character : kWide) EXPECT_EQ(platform::CharacterWidth(character), 2);
  for (const char* character : kMarks) EXPECT_EQ(platform::CharacterWidth(character), 0);
  for (const char* character : kNarrow) EXPECT_EQ(platform::CharacterWidth(character), 1);
}

class RandomOperations {
 public:
  explicit RandomOperations(unsigned seed) : generator_(seed) {}
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(generator_); }

  // Letters with now and then one of the console's control characters, ESC, a smiley or NUL,
  // a wide character, a combining mark or another UTF-8 character.
  std::string Text(int columns) {
    static constexpr char kControls[] = {9, 10, 11, 12, 13, 28, 29, 30, 31, 1, 27, 0};
    std::string text;
    for (int length = Pick(0, columns + 5); length > 0; --length) {
      const int choice = Pick(0, 40);
      if (choice < 2) {
        text += kControls[Pick(0, 11)];
      } else if (choice < 7) {
        text += kWide[Pick(0, std::size(kWide) - 1)];
      } else if (choice < 9) {
        text += kMarks[Pick(0, std::size(kMarks) - 1)];
      } else if (choice < 10) {
        text += kNarrow[Pick(0, std::size(kNarrow) - 1)];
      } else {
        text += static_cast<char>('a' + Pick(0, 25));
      }
    }
    return text;
  }

  std::vector<Operation> Operations(int columns) {
    static constexpr int kCharacters[] = {9, 10, 11, 13, 28, 29, 30, 31, 65};
    std::vector<Operation> operations;
    for (int count = Pick(3, 14); count > 0; --count) {
      const int kind = Pick(0, 9);
      if (kind <= 3 || kind == 9) {
        operations.push_back({kind % 2 ? "line" : "text", Text(columns)});
      } else if (kind <= 5) {
        operations.push_back({"char", "", kCharacters[Pick(0, 8)]});
      } else if (kind <= 7 || Pick(0, 3) != 0) {
        operations.push_back({"color", "", Pick(0, 31)});
      } else {
        operations.push_back({"clear", "", 0});
      }
    }
    return operations;
  }

 private:
  std::mt19937 generator_;
};

// The differences between the model's cells and the terminal's, empty when they agree. The
// terminal's default colours stand for the console's initial attribute.
std::string Differences(const platform::MemoryScreen& model, const testing::PtyRun& terminal,
                        int columns, int rows) {
  std::ostringstream differences;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const platform::MemoryScreen::Cell& cell = model.At(row, column);
      // The cell as glyphs: the code page's bytes as the terminal shows them.
      std::string glyph;
      bool multiByte = false;
      platform::AppendGlyphs(glyph, cell.character, 2, multiByte);
      const testing::TerminalCell shown = terminal.Cell(row, column);
      const bool defaultColours = shown.foreground == -1 && cell.attribute == 0x07;
      const bool sameColours =
          shown.foreground == testing::kAnsiOfPcColor[cell.attribute & 15] &&
          shown.background == testing::kAnsiOfPcColor[(cell.attribute >> 4) & 7] &&
          shown.blink == ((cell.attribute & 0x80) != 0);
      // The terminal keeps no colours of its own for a wide character's second cell.
      const bool continuation = cell.character.empty() && shown.text.empty();
      if (glyph != shown.text || !(defaultColours || sameColours || continuation)) {
        differences << "  cell " << row << "," << column << ": model '" << glyph << "' attribute "
                    << int{cell.attribute} << ", terminal '" << shown.text << "' colours "
                    << shown.foreground << "/" << shown.background << " blink " << shown.blink
                    << "\n";
      }
    }
  }
  if (model.cursorRow() != terminal.cursorRow() ||
      model.cursorColumn() != terminal.cursorColumn()) {
    differences << "  cursor: model " << model.cursorRow() << "," << model.cursorColumn()
                << ", terminal " << terminal.cursorRow() << "," << terminal.cursorColumn() << "\n";
  }
  return differences.str();
}

TEST(ConsoleModelAgainstTerminal, RandomOperationsDrawTheSameCells) {
  static constexpr int kSizes[][2] = {{80, 25}, {20, 6}, {9, 4}, {16, 5}, {33, 7},
                                      {2, 3},   {3, 4},  {5, 3}, {8, 5}};
  RandomOperations random(20261212);
  int failures = 0;
  for (int run = 0; run < 90 && failures < 3; ++run) {
    const int columns = kSizes[run % std::size(kSizes)][0];
    const int rows = kSizes[run % std::size(kSizes)][1];
    const int startRow = random.Pick(0, rows - 1);
    const int startColumn = random.Pick(0, columns - 1);
    const std::vector<Operation> operations = random.Operations(columns);

    platform::MemoryScreen model(columns, rows, startRow, startColumn);
    testing::PtyOptions options;
    options.columns = columns;
    options.rows = rows;
    options.cursorRow = startRow;
    options.cursorColumn = startColumn;
    for (int row = 0; row < rows; ++row) {
      options.screenLines.push_back(("old" + std::to_string(row)).substr(0, columns));
      model.Fill(row, options.screenLines.back());
    }
    platform::MemoryOutput output;
    AttachConsole(&model, &output);
    InitConsole();
    for (const Operation& operation : operations) Apply(operation);
    CloseConsole();

    std::vector<std::string> arguments;
    for (const Operation& operation : operations) arguments.push_back(DriverArgument(operation));
    const bool rawLineFeeds = run % 2 == 1;
    if (rawLineFeeds) {
      arguments.insert(arguments.begin(), {"-c", "stty -onlcr; exec \"$0\" \"$@\"", kDriver});
    }
    testing::PtyRun terminal(rawLineFeeds ? "/bin/sh" : kDriver, arguments, options);
    ASSERT_TRUE(terminal.WaitForExit());

    const std::string differences = Differences(model, terminal, columns, rows);
    if (!differences.empty()) {
      ++failures;
      std::ostringstream called;
      for (const Operation& operation : operations)
        called << " [" << DriverArgument(operation) << "]";
      ADD_FAILURE() << "run " << run << ", " << columns << "x" << rows << " from " << startRow
                    << "," << startColumn << (rawLineFeeds ? ", LF without CR" : "") << ":"
                    << called.str() << "\n"
                    << differences.substr(0, 1500) << "terminal:\n"
                    << terminal.ScreenText();
    }
  }
}

}  // namespace
}  // namespace pellix
