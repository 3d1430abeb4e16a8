// pelltext list and show, the time of day they take, and the command line every command shares.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "author/pelltext.h"
#include "tests/author/run_pelltext.h"
#include "tests/support/temp_dir.h"

namespace pellix::author {
namespace {

using testing::RegularFile;
using testing::RunPelltext;

// Each test runs inside a fresh temporary folder that it enters on construction, so the bare name
// PELLTEXT.DAT in commands and expected messages refers to the file written there.
class ListShowTest : public ::testing::Test {
 protected:
  ListShowTest() { folder.Enter(); }
  pellix::testing::TempDir folder;
};

// One pelltext command line with its expected exit status and the exact text of standard output
// and standard error; an empty argument vector is a run with no command at all.
struct RunCase {
  std::vector<std::string> arguments;
  int status;
  std::string out;
  std::string err;
};

// Runs the cases in turn and checks status, output and error text separately, so a case can fail
// on one stream while the other two still pass.
void ExpectRuns(const std::vector<RunCase>& cases) {
  for (const RunCase& c : cases) {
    std::string shown;
    // The arguments, each followed by a blank, label any failure: {"show", "2"} traces as "show 2
    // ".
    for (const std::string& argument : c.arguments) shown += argument + " ";
    SCOPED_TRACE(shown);
    const testing::PelltextRun run = RunPelltext(c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

TEST_F(ListShowTest, ListGivesEachVerseItsNumberAndFirstLine) {
  // The count line says 12 but only 11 verses are written; the appended text ends verse 12 at once
  // with no lines, then adds verse 13, whose first line holds a lone line feed.
  std::string file = RegularFile(12, 11);
  file += "@\r\nline feed\ninside\r\n@\r\n";
  folder.Write("PELLTEXT.DAT", file);
  std::string expected;
  for (int verse = 1; verse <= 11; ++verse) {
    // Numbers are right-aligned in two columns and followed by two blanks: verse 7 gives " 7
    // Verse 7", verse 11 gives "11  Verse 11".
    expected +=
        (verse < 10 ? " " : "") + std::to_string(verse) + "  Verse " + std::to_string(verse) + "\n";
  }
  // Verse 12 has no line before its "@", so nothing follows its number; the lone line feed inside
  // verse 13 does not end its first line and is shown as a blank.
  expected += "12  \n13  line feed inside\n";
  ExpectRuns({{{"list"}, 0, expected, ""}});
}

TEST_F(ListShowTest, ShowPrintsAVerseAsReadAndRefusesOneThatIsNotThere) {
  // Count and verses both say two; the unterminated "draft" after them is not counted as a third
  // verse, so show 3 is refused.
  folder.Write("PELLTEXT.DAT", RegularFile(2, 2) + "draft\r\n");
  ExpectRuns({
      {{"show", "2"}, 0, "Verse 2\n(Reference 2)\n", ""},
      {{"show", "1", "."}, 0, "Verse 1\n(Reference 1)\n", ""},
      {{"show", "3"},
       1,
       "",
       "pelltext: PELLTEXT.DAT: there is no verse 3: the file has 2 verses ended by \"@\"\n"},
      {{"show", "0"},
       2,
       "",
       "pelltext: '0' is no verse number\nTry 'pelltext --help' for more information.\n"},
      {{"show", "x"},
       2,
       "",
       "pelltext: 'x' is no verse number\nTry 'pelltext --help' for more information.\n"},
  });
}

TEST_F(ListShowTest, ShowAtNamesTheVerseOfThatTimeOfDay) {
  folder.Write("PELLTEXT.DAT", RegularFile(150, 150));
  // The verse for a time must be the one the daily program picks from 150 verses: noon gives 83
  // and midnight 115, as the daily tests also expect.
  ExpectRuns({
      {{"show", "--at", "12:00"}, 0, "verse 83 of 150\nVerse 83\n(Reference 83)\n", ""},
      {{"show", "-a", "0:00:00.00"}, 0, "verse 115 of 150\nVerse 115\n(Reference 115)\n", ""},
      {{"show", "--at=08:30:15.25"}, 0, "verse 43 of 150\nVerse 43\n(Reference 43)\n", ""},
      {{"show", "-a23:59:59.99", "PELLTEXT.DAT"},
       0,
       "verse 61 of 150\nVerse 61\n(Reference 61)\n",
       ""},
      {{"show", "--at", "24:00"},
       2,
       "",
       "pelltext: '24:00' is no time of day HH:MM[:SS[.hh]]\nTry 'pelltext --help' for more "
       "information.\n"},
  });
  // Only 80 of the 150 counted verses exist, so the verse for noon is missing: status 1, and
  // standard output says what the daily program shows in its place.
  folder.Write("PELLTEXT.DAT", RegularFile(150, 80));
  ExpectRuns({{{"show", "--at", "12:00"},
               1,
               "verse 83 of 150\nPELLTEXT.DAT: verse 83 is not ended by an \"@\" line: pellix2 "
               "shows an error message instead\n",
               ""}});
  // A colour of 99 is out of range, so no time of day can give a verse; the report points at the
  // colour line of the file.
  folder.Write("PELLTEXT.DAT", RegularFile(150, 150, "99"));
  const testing::PelltextRun run = RunPelltext({"show", "--at", "12:00"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(
      run.out.starts_with("PELLTEXT.DAT: pellix2 shows no verse from this file at any time:\n"
                          "PELLTEXT.DAT:3: error: the colour \"99\" reads as 99"))
      << run.out;
}

// show holds a verse while it reads up to its "@" line; one too long to hold is read again.
TEST_F(ListShowTest, ShowPrintsAVerseLongerThanWhatIsHeldWhole) {
  std::string verse;
  // Numbered lines make any line lost, repeated or out of order in the second reading change the
  // output.
  for (int line = 0; line < 80000; ++line) verse += "line " + std::to_string(line) + " of many\r\n";
  std::string file = RegularFile(3, 3);
  // The long text goes in before verse 3's own first line, so verse 3 is that text followed by
  // "Verse 3" and "(Reference 3)".
  file.insert(file.find("Verse 3\r\n"), verse);
  folder.Write("PELLTEXT.DAT", file);
  std::string expected = verse;
  // Each CR LF becomes a bare LF: erase drops the CR at the found position, and ++at steps past
  // the LF that now sits there.
  for (std::size_t at = 0; (at = expected.find("\r\n", at)) != std::string::npos; ++at) {
    expected.erase(at, 1);
  }
  expected += "Verse 3\n(Reference 3)\n";
  // Compared whole: a difference is not printed, it would be megabytes.
  const testing::PelltextRun byNumber = RunPelltext({"show", "3"});
  EXPECT_EQ(byNumber.status, 0);
  EXPECT_TRUE(byNumber.out == expected) << byNumber.out.size() << " bytes";
  // With three verses the time 0:00:00.00 picks verse 3, so both ways of asking print the same
  // long verse, the second after its "verse 3 of 3" heading.
  const testing::PelltextRun byTime = RunPelltext({"show", "-a", "0:00:00.00"});
  EXPECT_EQ(byTime.status, 0);
  EXPECT_TRUE(byTime.out == "verse 3 of 3\n" + expected) << byTime.out.size() << " bytes";
}

TEST(TimeOfDayTest, FormsThatAreTakenAndFormsThatAreNot) {
  struct Case {
    const char* text;
    bool taken;
    TimeOfDayText time;
  };
  // Hours take one or two digits below 24; minutes, seconds and hundredths take exactly two;
  // seconds and hundredths may be left off, and nothing may follow, not even a blank.
  for (const Case& c :
       {Case{"12:00", true, {12, 0, 0, 0}}, Case{"8:05", true, {8, 5, 0, 0}},
        Case{"23:59:59", true, {23, 59, 59, 0}}, Case{"00:00:00.07", true, {0, 0, 0, 7}},
        Case{"24:00", false, {}}, Case{"12:60", false, {}}, Case{"12:0", false, {}},
        Case{"12:00:61", false, {}}, Case{"12:00:00.5", false, {}}, Case{"12:00:00.500", false, {}},
        Case{"noon", false, {}}, Case{"", false, {}}, Case{"123:00", false, {}},
        Case{"12:00 ", false, {}}}) {
    SCOPED_TRACE(c.text);
    const std::optional<TimeOfDayText> time = ParseTimeOfDay(c.text);
    // ASSERT ends the whole test at the first case whose acceptance differs, before any field of a
    // missing value is read.
    ASSERT_EQ(time.has_value(), c.taken);
    if (time) {
      EXPECT_EQ(time->hours, c.time.hours);
      EXPECT_EQ(time->minutes, c.time.minutes);
      EXPECT_EQ(time->seconds, c.time.seconds);
      EXPECT_EQ(time->hundredths, c.time.hundredths);
    }
  }
}

TEST_F(ListShowTest, CommandLineMistakesAreStatusTwoWithAHint) {
  folder.Write("PELLTEXT.DAT", RegularFile(1, 1));
  const std::string hint = "\nTry 'pelltext --help' for more information.\n";
  // Each command line mistake exits with 2 and ends with the help hint, while --version and the
  // "--" that ends the options exit with 0 and print no hint.
  ExpectRuns({
      {{}, 2, "", "pelltext: no command given" + hint},
      {{"frobnicate"}, 2, "", "pelltext: unknown command 'frobnicate'" + hint},
      {{"check", "--bogus"}, 2, "", "pelltext: unknown option '--bogus'" + hint},
      {{"check", "-x"}, 2, "", "pelltext: unknown option '-x'" + hint},
      {{"check", "--dry-run"}, 2, "", "pelltext: option '--dry-run' belongs to 'fix'" + hint},
      {{"add", "--ref"}, 2, "", "pelltext: option '--ref' needs a value" + hint},
      {{"fix", "--dry-run=yes"}, 2, "", "pelltext: option '--dry-run' takes no value" + hint},
      {{"check", "a", "b"}, 2, "", "pelltext: only one PATH may be given" + hint},
      {{"show"}, 2, "", "pelltext: show needs a verse number or --at TIME" + hint},
      {{"show", "1", "--at", "10:00", "."},
       2,
       "",
       "pelltext: show takes a verse number or --at TIME, not both" + hint},
      {{"--version"}, 0, "pelltext 1.0\n", ""},
      {{"check", "--", "PELLTEXT.DAT"},
       0,
       "PELLTEXT.DAT: 1 verse found, count 1, colour 14 (yellow), NOCLS: no errors, no warnings\n",
       ""},
  });
  const testing::PelltextRun help = RunPelltext({"fix", "--help"});
  EXPECT_EQ(help.status, 0);
  // --help after a command still prints the usage of the whole tool.
  EXPECT_TRUE(help.out.starts_with("Usage: pelltext COMMAND [OPTION]... [PATH]\n"));
}

}  // namespace
}  // namespace pellix::author
