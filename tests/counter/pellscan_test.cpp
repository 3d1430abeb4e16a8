// The verse counter run in-process in a folder of the test's own, its output redirected into
// memory and no screen.
#include "counter/pellscan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host.h"
#include "tests/doubles/memory_output.h"
#include "tests/support/temp_dir.h"

namespace pellix::counter {
namespace {

// Every count report begins with this text, then the number between blanks and a CR LF, for
// example " 150 ".
const std::string kTotal = "Total verses found in PELLTEXT.DAT are";

class CountVersesTest : public ::testing::Test {
 protected:
  // Output is marked redirected so the counter writes into the memory output, and the test folder
  // is entered so that PELLTEXT.DAT is looked for there.
  CountVersesTest() {
    host.standardOutput = &output;
    host.outputRedirected = true;
    host.inputRedirected = true;
    directory.Enter();
  }
  int Run() { return RunProgram(kModule, CountVerses, host); }

  testing::TempDir directory;
  platform::MemoryOutput output;
  platform::Host host;
};

TEST_F(CountVersesTest, CountsEveryLineThatStartsWithTheTerminator) {
  struct Case {
    const char* name;
    std::string file;
    const char* total;
  };
  std::string verses150 = "PELLIX VERSE FILE 1.0\r\nNOCLS\r\n14\r\n150\r\n";
  for (int verse = 0; verse < 150; ++verse) verses150 += "In the beginning\r\n@\r\n";
  // A verse is counted for each line whose first character is "@": a carriage return alone ends a
  // line, a line feed alone does not, Ctrl-Z ends the reading, and a last line with no line end
  // still counts.
  const std::vector<Case> cases = {
      {"empty file", "", " 0 "},
      {"150 verses", verses150, " 150 "},
      {"last verse unterminated", verses150 + "And the earth\r\n", " 150 "},
      {"terminator with text after it", "A\r\n@ end of verse\r\n", " 1 "},
      {"terminator after a blank", "A\r\n @\r\n", " 0 "},
      {"terminator later in the line", "A @\r\n", " 0 "},
      {"header line starting with the terminator", "@PELLIX\r\nNOCLS\r\n@\r\n", " 2 "},
      {"carriage returns alone end lines", "A\r@\r@\r", " 2 "},
      {"line feeds alone do not", "A\n@\n@\n", " 0 "},
      {"nothing after Ctrl-Z is read", "A\r\n@\r\n\x1A@\r\n@\r\n", " 1 "},
      {"no final line end", "A\r\n@", " 1 "},
      {"binary junk", std::string("\x00\xFF@\r\n\x1B[2J\r\n@\x00\r\n", 16), " 1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    directory.Write("PELLTEXT.DAT", c.file);
    output.clear();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(output.bytes(), kTotal + c.total + "\r\n");
  }
}

TEST_F(CountVersesTest, FindsTheFileByItsLowerCaseName) {
  directory.Write("pelltext.dat", "@\r\n@\r\n");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(output.bytes(), kTotal + " 2 \r\n");
}

TEST_F(CountVersesTest, LinesBeyondTheStringLimitAreCountedOnce) {
  // The first line is 100001 characters long; it must count once as a line starting with "@" and
  // not again for any later part of it.
  directory.Write("PELLTEXT.DAT", "@" + std::string(100000, 'x') + "\r\n@\r\n");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(output.bytes(), kTotal + " 2 \r\n");
}

TEST_F(CountVersesTest, FailuresEndWithTheReportAndNothingOfTheTotal) {
  // With no file the run ends with status 65535 and a one-line report, and no total; a folder in
  // the file's place gives an access error report instead.
  EXPECT_EQ(Run(), 65535);
  EXPECT_EQ(output.bytes(), "\r\nFile not found in module PELLSCAN at address 1D62:0012\r\n");

  directory.MakeDirectory("PELLTEXT.DAT");
  output.clear();
  EXPECT_EQ(Run(), 65535);
  EXPECT_EQ(output.bytes(),
            "\r\nPath/File access error in module PELLSCAN at address 1D62:0012\r\n");
}

}  // namespace
}  // namespace pellix::counter
