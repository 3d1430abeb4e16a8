// Both programs on a pseudo-terminal, as a user at a terminal sees them: the daily verse with
// the clock fixed by faketime, the counter's total, and the report with its prompt.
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

using testing::ExpectSameMode;
using testing::kAnsiOfPcColor;
using testing::PtyOptions;
using testing::PtyRun;

// Paths of the two built programs come from preprocessor definitions; faketime is run from its
// fixed path and is handed the program to start.
const std::string kPellix2 = PELLIX2_PROGRAM;
const std::string kPellscan = PELLSCAN_PROGRAM;
const std::string kFaketime = "/usr/bin/faketime";

// Every verse has two lines: "Verse N" and "(Reference N)".
std::string VerseFile(const std::string& cls, int color, int verses) {
  // The header is four CRLF lines: the format line, the clear-screen word, the colour number and
  // the verse count. For example, VerseFile("NOCLS", 14, 2) starts with "PELLIX VERSE FILE
  // 1.0\r\nNOCLS\r\n14\r\n2\r\n".
  std::string file = "PELLIX VERSE FILE 1.0\r\n" + cls + "\r\n" + std::to_string(color) + "\r\n" +
                     std::to_string(verses) + "\r\n";
  for (int verse = 1; verse <= verses; ++verse) {
    // Each verse ends with a line holding only "@", so verse 2 adds "Verse 2\r\n(Reference
    // 2)\r\n@\r\n".
    file +=
        "Verse " + std::to_string(verse) + "\r\n(Reference " + std::to_string(verse) + ")\r\n@\r\n";
  }
  return file;
}

// pellix2 at a fixed time of day (12:00:00.00 chooses verse 83 of 150).
std::vector<std::string> AtNoon(const std::vector<std::string>& arguments) {
  // The "-f" and the timestamp are faketime's own arguments. The program path follows, and the
  // program's arguments are appended after it.
  std::vector<std::string> command = {"-f", "2026-12-12 12:00:00", kPellix2};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

// gtest builds a new fixture for each test, so every test gets an empty temporary folder of its
// own.
class ProgramsOnTheTerminal : public ::testing::Test {
 protected:
  testing::TempDir folder;
};

TEST_F(ProgramsOnTheTerminal, VerseOfTheDayUnderItsBanner) {
  folder.Write("PELLTEXT.DAT", VerseFile("NOCLS", 14, 150));
  PtyRun run(kFaketime, AtNoon({folder.path().string()}));
  ASSERT_TRUE(run.WaitForExit()) << run.ScreenText();
  EXPECT_EQ(run.exitStatus(), 0);
  EXPECT_TRUE(run.RowText(0).starts_with("PELLIX2 1.0 [OS/2] - Bible verse of the day - "));
  EXPECT_TRUE(run.RowText(1).starts_with("       "));
  // The banner is checked apart from the verse: it is colour 15 while the file asks for 14.
  EXPECT_EQ(run.Cell(0, 0).foreground, kAnsiOfPcColor[15]);
  EXPECT_EQ(run.Cell(1, 7).foreground, kAnsiOfPcColor[15]);
  EXPECT_EQ(run.RowText(2), "");
  EXPECT_EQ(run.RowText(3), "");
  EXPECT_EQ(run.RowText(4), "Verse 83");
  EXPECT_EQ(run.Cell(4, 0).foreground, kAnsiOfPcColor[14]);
  // Colour 14 is below 16, so the verse text must not blink.
  EXPECT_FALSE(run.Cell(4, 0).blink);
  EXPECT_EQ(run.RowText(5), "(Reference 83)");
  EXPECT_EQ(run.Cell(5, 0).foreground, kAnsiOfPcColor[14]);
  EXPECT_EQ(run.cursorRow(), 6);
  EXPECT_EQ(run.cursorColumn(), 0);
  EXPECT_TRUE(run.cursorVisible());
  ExpectSameMode(run.modeBefore(), run.ModeNow());
}

TEST_F(ProgramsOnTheTerminal, BlinkingColourAndAStartOnTheBottomRow) {
  // Colour 28 is expected on screen as colour 12 (28 − 16) with blink set, as the loop below
  // asserts.
  folder.Write("PELLTEXT.DAT", VerseFile("NOCLS", 28, 150));
  PtyOptions options;
  for (int row = 1; row <= 25; ++row) options.screenLines.push_back("old " + std::to_string(row));
  // The cursor starts on row 24, the bottom row of the 25 filled with old text.
  options.cursorRow = 24;
  PtyRun run(kFaketime, AtNoon({folder.path().string()}), options);
  ASSERT_TRUE(run.WaitForExit()) << run.ScreenText();
  EXPECT_EQ(run.exitStatus(), 0);
  // Six lines were written above the bottom row, which kept its text; every line written
  // scrolled the rows above it.
  EXPECT_EQ(run.RowText(24), "old 25");
  EXPECT_EQ(run.RowText(21), "Verse 83");
  EXPECT_EQ(run.RowText(22), "(Reference 83)");
  for (int row : {21, 22}) {
    EXPECT_EQ(run.Cell(row, 0).foreground, kAnsiOfPcColor[12]);
    EXPECT_TRUE(run.Cell(row, 0).blink);
  }
  EXPECT_EQ(run.RowText(23), "");
  EXPECT_EQ(run.Cell(23, 40).background, kAnsiOfPcColor[0]);  // the freed row, in the verse's fill
  // The banner on row 17 puts the six lines on rows 17–22. "old 24" started on row 23 and is now
  // on row 16, seven rows up: six for the lines and one for the freed row 23, where the cursor
  // ends.
  EXPECT_EQ(run.RowText(17).substr(0, 7), "PELLIX2");
  EXPECT_EQ(run.RowText(16), "old 24");
  EXPECT_EQ(run.cursorRow(), 23);
  ExpectSameMode(run.modeBefore(), run.ModeNow());
}

TEST_F(ProgramsOnTheTerminal, ClsClearsEveryRowFirst) {
  folder.Write("PELLTEXT.DAT", VerseFile("CLS", 10, 150));
  PtyOptions options;
  for (int row = 1; row <= 25; ++row) options.screenLines.push_back("old " + std::to_string(row));
  // The cursor starts mid-screen, yet with CLS the banner must still land on row 0.
  options.cursorRow = 12;
  PtyRun run(kFaketime, AtNoon({folder.path().string()}), options);
  ASSERT_TRUE(run.WaitForExit()) << run.ScreenText();
  EXPECT_TRUE(run.RowText(0).starts_with("PELLIX2 1.0"));
  EXPECT_EQ(run.RowText(4), "Verse 83");
  EXPECT_EQ(run.Cell(4, 0).foreground, kAnsiOfPcColor[10]);
  // Every row below the verse is blank, so none of the 25 old lines survives anywhere on the
  // screen.
  for (int row = 6; row < 25; ++row) EXPECT_EQ(run.RowText(row), "") << row;
}

TEST_F(ProgramsOnTheTerminal, ExplainedFaultEndsWithoutPrompt) {
  // The folder argument names a path that does not exist. The run still ends with status 0, and
  // the explanation takes rows 1–4.
  PtyRun run(kPellix2, {(folder.path() / "missing").string()});
  ASSERT_TRUE(run.WaitForExit()) << run.ScreenText();
  EXPECT_EQ(run.exitStatus(), 0);
  EXPECT_EQ(run.RowText(0), "");
  EXPECT_EQ(run.RowText(1), "Error: Bad pathname specified on command line for PELLTEXT.DAT.");
  EXPECT_EQ(run.RowText(4),
            "Where C:\\PELLIX represents the path to where PELLTEXT.DAT is located.");
  // The whole screen is searched, so no prompt appears on any row.
  EXPECT_EQ(run.ScreenText().find("Hit any key"), std::string::npos);
}

TEST_F(ProgramsOnTheTerminal, UnexplainedErrorShowsTheReportAndWaitsForAKey) {
  // This drive-letter argument leads to a numbered report instead of an explanation, and the run
  // then waits for a key.
  PtyRun run(kPellix2, {"d:\\verses"});
  ASSERT_TRUE(run.WaitForText("Hit any key to return to system"));
  EXPECT_EQ(run.RowText(0), "");  // the handler's empty line
  EXPECT_EQ(run.RowText(1), "");  // the report's leading line end
  EXPECT_EQ(run.RowText(2),
            "Device unavailable in line 1000 of module PELLIX2  at address 2E4B:04BA");
  EXPECT_EQ(run.RowText(3), "");
  EXPECT_EQ(run.RowText(4), "Hit any key to return to system");
  EXPECT_TRUE(run.StillRunningAfter(700));
  run.Signal(SIGINT);  // Ctrl-C and Ctrl-Break do not interrupt the run
  run.Signal(SIGQUIT);
  EXPECT_TRUE(run.StillRunningAfter(300));
  // The loop types one key at a time and gives each up to a second. It stops as soon as the run
  // has ended, for at most five keys.
  for (int attempt = 0; attempt < 5 && !run.exited(); ++attempt) {
    run.Type("q");
    run.WaitForExit(1000);
  }
  ASSERT_TRUE(run.exited());
  // Status 255 follows the report; an explained fault instead ends with 0.
  EXPECT_EQ(run.exitStatus(), 255);
  EXPECT_TRUE(run.cursorVisible());
  ExpectSameMode(run.modeBefore(), run.ModeNow());
}

TEST_F(ProgramsOnTheTerminal, RedirectedOutputIsBytesWhileTheScreenStaysTheTerminals) {
  folder.Write("PELLTEXT.DAT", VerseFile("NOCLS", 14, 150));
  PtyOptions options;
  options.screenLines = {"$ pellix2 > out"};
  options.cursorRow = 1;
  // Standard output goes to a file while the terminal stays the controlling terminal, so screen
  // and file are checked separately.
  options.standardOutputFile = (folder.path() / "out").string();
  PtyRun run(kFaketime, AtNoon({folder.path().string()}), options);
  ASSERT_TRUE(run.WaitForExit()) << run.ScreenText();
  EXPECT_EQ(run.exitStatus(), 0);
  const std::string file = testing::ReadFile(options.standardOutputFile);
  EXPECT_TRUE(file.starts_with("PELLIX2 1.0 [OS/2] - Bible verse of the day - "));
  // The three CRLFs are the end of the banner's second line and the two empty rows, matching rows
  // 2 and 3 on the screen.
  EXPECT_TRUE(file.ends_with("\r\n\r\n\r\nVerse 83\r\n(Reference 83)\r\n")) << file;
  EXPECT_EQ(run.RowText(0), "$ pellix2 > out");
  EXPECT_EQ(run.RowText(1), "");  // the colours touched the screen, nothing was drawn on it
  ExpectSameMode(run.modeBefore(), run.ModeNow());
}

// "--help" and "--version" as the only argument answer on standard output and draw nothing.
TEST_F(ProgramsOnTheTerminal, HelpAndVersionAnswerWithoutTouchingTheTerminal) {
  struct Case {
    std::string program;
    std::string argument;
    std::string firstLine;
    std::string lastLine;
  };
  const Case cases[] = {
      {kPellix2, "--help", "Usage: pellix2 [FOLDER]", "man pellix2"},
      {kPellix2, "--version", "pellix2 1.0", "pellix2 1.0"},
      {kPellscan, "--help", "Usage: pellscan", "man pellscan"},
      {kPellscan, "--version", "pellscan 1.0", "pellscan 1.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + c.argument);
    PtyOptions options;
    options.screenLines = {"$ prompt"};
    options.cursorRow = 1;
    options.standardOutputFile = (folder.path() / "out").string();
    PtyRun run(c.program, {c.argument}, options);
    ASSERT_TRUE(run.WaitForExit()) << run.ScreenText();
    EXPECT_EQ(run.exitStatus(), 0);
    // Nothing at all reached the terminal, not even mode or colour sequences.
    EXPECT_EQ(run.received(), "");
    EXPECT_EQ(run.RowText(0), "$ prompt");
    const std::string text = testing::ReadFile(options.standardOutputFile);
    // These answers end lines with a bare "\n", unlike the CRLF of the verse output.
    EXPECT_TRUE(text.starts_with(c.firstLine + "\n")) << text;
    EXPECT_TRUE(text.ends_with(c.lastLine + "\n")) << text;
  }
}

// Any other argument keeps its meaning: a folder for pellix2, ignored by pellscan.
TEST_F(ProgramsOnTheTerminal, OnlyTheExactOptionTextsAreOptions) {
  folder.Write("PELLTEXT.DAT", VerseFile("NOCLS", 14, 150));
  // pellscan takes no folder argument, so the test process enters the folder and the children
  // inherit it as their working directory.
  folder.Enter();
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--help", "x"}, {"--HELP"}, {"-h"}, {"--version="}}) {
    SCOPED_TRACE(arguments[0]);
    PtyRun run(kPellscan, arguments);
    ASSERT_TRUE(run.WaitForExit()) << run.ScreenText();
    EXPECT_EQ(run.exitStatus(), 0);
    EXPECT_EQ(run.RowText(0), "Total verses found in PELLTEXT.DAT are 150");
  }
  // Two arguments are not an option either. The exit wait is not asserted; only the absence of
  // usage text on the screen is checked.
  PtyRun run(kPellix2, {"--help", "--version"});
  run.WaitForExit(3000);
  EXPECT_EQ(run.ScreenText().find("Usage"), std::string::npos) << run.ScreenText();
}

TEST_F(ProgramsOnTheTerminal, CounterPrintsItsTotalOnOneRow) {
  folder.Write("PELLTEXT.DAT", VerseFile("NOCLS", 14, 150));
  folder.Enter();
  // Its arguments are not used: the count still comes from PELLTEXT.DAT in the working directory.
  PtyRun run(kPellscan, {"ignored", "arguments"});
  ASSERT_TRUE(run.WaitForExit()) << run.ScreenText();
  EXPECT_EQ(run.exitStatus(), 0);
  EXPECT_EQ(run.RowText(0), "Total verses found in PELLTEXT.DAT are 150");
  // The total line is followed by a line end, which leaves the cursor at column 0 of row 1.
  EXPECT_EQ(run.cursorRow(), 1);
  EXPECT_EQ(run.cursorColumn(), 0);
}

TEST_F(ProgramsOnTheTerminal, CounterWithoutTheFileReportsAndPromptsOnlyOnTheTerminal) {
  folder.Enter();
  {
    PtyRun run(kPellscan, {});
    ASSERT_TRUE(run.WaitForText("Hit any key to return to system"));
    EXPECT_EQ(run.RowText(1), "File not found in module PELLSCAN at address 1D62:0012");
    for (int attempt = 0; attempt < 5 && !run.exited(); ++attempt) {
      // A carriage return serves as the key here, where the pellix2 test types a letter.
      run.Type("\r");
      run.WaitForExit(1000);
    }
    ASSERT_TRUE(run.exited());
    EXPECT_EQ(run.exitStatus(), 255);
    ExpectSameMode(run.modeBefore(), run.ModeNow());
  }
  {
    // Standard input redirected, output on the terminal: the report without the prompt.
    PtyRun run("/bin/sh", {"-c", "exec \"$0\" </dev/null", kPellscan});
    ASSERT_TRUE(run.WaitForExit(3000)) << run.ScreenText();
    EXPECT_EQ(run.exitStatus(), 255);
    EXPECT_EQ(run.RowText(1), "File not found in module PELLSCAN at address 1D62:0012");
    EXPECT_EQ(run.ScreenText().find("Hit any key"), std::string::npos);
  }
  PtyOptions options;
  options.standardOutputFile = (folder.path() / "report").string();
  // With standard output in a file and no key typed, the run still ends with 255. The file holds
  // the report between CRLFs, with no prompt.
  PtyRun run(kPellscan, {}, options);
  ASSERT_TRUE(run.WaitForExit()) << run.ScreenText();
  EXPECT_EQ(run.exitStatus(), 255);
  EXPECT_EQ(testing::ReadFile(options.standardOutputFile),
            "\r\nFile not found in module PELLSCAN at address 1D62:0012\r\n");
}

}  // namespace
}  // namespace pellix
