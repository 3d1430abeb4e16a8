// Verses in a wide script and with combining accents, shown by pellix2 on a pseudo-terminal of
// 80 columns and of 9: every character appears once and in order, no wide character is split,
// and the bottom row keeps what it held.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/pty_harness.h"
#include "tests/support/temp_dir.h"

namespace pellix {
namespace {

using testing::PtyOptions;
using testing::PtyRun;

const std::string kPellix2 = PELLIX2_PROGRAM;
const std::string kFaketime = "/usr/bin/faketime";

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The 46 characters of the report: 23 times 中文 and |END, 96 cells.
const std::string kChineseLine = Repeat("\u4E2D\u6587", 23) + "|END";
// John 3:16 in the Chinese Union Version (1919), and its reference.
const std::string kVerse =
    "\u795E\u7231\u4E16\u4EBA\uFF0C\u751A\u81F3\u5C06\u4ED6\u7684\u72EC\u751F\u5B50\u8D50\u7ED9"
    "\u4ED6\u4EEC\uFF0C\u53EB\u4E00\u5207\u4FE1\u4ED6\u7684\uFF0C\u4E0D\u81F3\u706D\u4EA1\uFF0C"
    "\u53CD\u5F97\u6C38\u751F\u3002";
const std::string kReference = "\u7EA6\u7FF0\u798F\u97F3 3:16";
// Accents as combining marks after their letters: crème brûlée, Å, ñ.
const std::string kAccents = "Cre\u0300me bru\u0302le\u0301e, A\u030A, n\u0303.";

std::string WithoutBlanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

struct WideVerseCase {
  std::string name;
  std::vector<std::string> lines;
  int columns;
  int rows;
  bool startOnBottomRow;
};

void PrintTo(const WideVerseCase& c, std::ostream* out) {
  *out << c.name;
}

class WideVerseOnTheTerminal : public ::testing::TestWithParam<WideVerseCase> {
 protected:
  testing::TempDir folder;
};

TEST_P(WideVerseOnTheTerminal, EveryCharacterOnceAndNothingOnTheBottomRow) {
  const WideVerseCase& c = GetParam();
  std::string file = "PELLIX VERSE FILE 1.0\r\nNOCLS\r\n14\r\n1\r\n";
  for (const std::string& line : c.lines) file += line + "\r\n";
  file += "@\r\n";
  folder.Write("PELLTEXT.DAT", file);

  PtyOptions options;
  options.columns = c.columns;
  options.rows = c.rows;
  const std::string prompt = "$ ok";
  if (c.startOnBottomRow) {
    options.screenLines.assign(static_cast<std::size_t>(c.rows - 1), "");
    options.screenLines.push_back(prompt);
    options.cursorRow = c.rows - 1;
  }
  PtyRun run(kFaketime, {"-f", "2026-12-12 12:00:00", kPellix2, folder.path().string()}, options);
  ASSERT_TRUE(run.WaitForExit()) << run.ScreenText();
  EXPECT_EQ(run.exitStatus(), 0) << run.ScreenText();

  // Rows above the bottom one, read as one text: each line of the verse appears once.
  std::string shown;
  for (int row = 0; row < c.rows - 1; ++row) shown += run.RowText(row);
  shown = WithoutBlanks(shown);
  for (const std::string& line : c.lines) {
    const std::size_t first = shown.find(WithoutBlanks(line));
    ASSERT_NE(first, std::string::npos) << line << "\n" << run.ScreenText();
    EXPECT_EQ(shown.find(WithoutBlanks(line), first + 1), std::string::npos) << line;
  }
  // No wide character lost its second cell, and every row ends within the screen.
  for (int row = 0; row < c.rows; ++row) {
    for (int column = 0; column < c.columns; ++column) {
      if (!run.Cell(row, column).text.empty()) continue;
      ASSERT_GT(column, 0) << "row " << row;
      EXPECT_FALSE(run.Cell(row, column - 1).text.empty()) << "row " << row << " col " << column;
    }
  }
  EXPECT_EQ(run.RowText(c.rows - 1), c.startOnBottomRow ? prompt : "") << run.ScreenText();
  EXPECT_TRUE(run.cursorVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Verses, WideVerseOnTheTerminal,
    ::testing::Values(WideVerseCase{"ChineseLineAt80x24", {kChineseLine, "|REF"}, 80, 24, false},
                      WideVerseCase{"ChineseLineAt9x40", {kChineseLine, "|REF"}, 9, 40, false},
                      WideVerseCase{
                          "ChineseLineFromTheBottomRowAt9x24", {kChineseLine, "|REF"}, 9, 24, true},
                      WideVerseCase{"RealVerseAt80x24", {kVerse, kReference}, 80, 24, true},
                      WideVerseCase{"RealVerseAt9x30", {kVerse, kReference}, 9, 30, false},
                      WideVerseCase{"AccentsAt80x24", {kAccents, "Marks"}, 80, 24, true},
                      WideVerseCase{"AccentsAt9x24", {kAccents, "Marks"}, 9, 24, false}),
    [](const ::testing::TestParamInfo<WideVerseCase>& info) { return info.param.name; });

// The line of the report on a row of 80: 40 characters, then the other 6 and |END; at 9 columns
// four characters a row and the ninth column blank.
TEST(WideVerseRows, TheChineseLineFillsItsRowsWhole) {
  testing::TempDir folder;
  folder.Write("PELLTEXT.DAT",
               "PELLIX VERSE FILE 1.0\r\nNOCLS\r\n14\r\n1\r\n" + kChineseLine + "\r\n@\r\n");
  for (const int columns : {80, 9}) {
    PtyOptions options;
    options.columns = columns;
    options.rows = 40;
    PtyRun run(kFaketime, {"-f", "2026-12-12 12:00:00", kPellix2, folder.path().string()}, options);
    ASSERT_TRUE(run.WaitForExit()) << run.ScreenText();
    int first = 0;
    while (first < 40 && run.RowText(first).rfind("\u4E2D", 0) != 0) ++first;
    ASSERT_LT(first, 40) << run.ScreenText();
    if (columns == 80) {
      EXPECT_EQ(run.RowText(first), Repeat("\u4E2D\u6587", 20));
      EXPECT_EQ(run.RowText(first + 1), Repeat("\u4E2D\u6587", 3) + "|END");
    } else {
      for (int row = first; row < first + 11; ++row) {
        EXPECT_EQ(run.RowText(row), Repeat("\u4E2D\u6587", 2)) << row;
        EXPECT_EQ(run.Cell(row, 8).text, " ") << row;
      }
      EXPECT_EQ(run.RowText(first + 11), "\u4E2D\u6587|END");
    }
  }
}

}  // namespace
}  // namespace pellix
