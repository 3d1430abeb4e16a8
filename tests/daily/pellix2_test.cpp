// The daily verse program run in-process on verse files written by the test, with the clock
// fixed, standard output redirected into memory and a screen in memory.
#include "daily/pellix2.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/host.h"
#include "platform/system_calls.h"
#include "tests/doubles/fixed_clock.h"
#include "tests/doubles/memory_output.h"
#include "tests/doubles/memory_screen.h"
#include "tests/support/temp_dir.h"

namespace pellix::daily {
namespace {

using platform::ClockReading;

const std::string kCrLf = "\r\n";
// The banner is two lines followed by two empty lines; every verse shown below comes after it.
const std::string kBanner =
    "PELLIX2 1.0 [OS/2] - Bible verse of the day - free software, no warranty\r\n"
    "       Add your own verses: edit PELLTEXT.DAT, then run pellscan\r\n"
    "\r\n\r\n";

// A verse file in the regular form: signature, switch, colour, count, then the verses, each
// followed by its terminator; every line ends in CR LF.
std::string VerseFile(const std::string& cls, const std::string& color, const std::string& count,
                      int verses) {
  // Colour and count are taken as text so tests can write values that are not numbers, out of
  // range or empty, and the count need not match the verses written.
  std::string file = "PELLIX VERSE FILE 1.0\r\n" + cls + kCrLf + color + kCrLf + count + kCrLf;
  for (int verse = 1; verse <= verses; ++verse) {
    file += "Verse " + std::to_string(verse) + " first line\r\n";
    file += "Verse " + std::to_string(verse) + " last line\r\n@\r\n";
  }
  return file;
}

// The expected output for one verse: the banner, then the verse's two lines, with its "@" line
// left out.
std::string Shown(int verse) {
  return kBanner + "Verse " + std::to_string(verse) + " first line\r\nVerse " +
         std::to_string(verse) + " last line\r\n";
}

// Explanations like this one are printed with status 0; only failure reports end with status
// 65535, as the tests below expect.
const std::string kMissing =
    "\r\nThe file 'PELLTEXT.DAT' was not found.  Check to make sure it is either in\r\n"
    "the current directory or specify the directory in the data path or in the\r\n"
    "command line you use to invoke PELLIX (i.e. PELLIX C:\\PELLIX).\r\n";
// Expected when the tail names a folder that does not exist, or names the verse file itself
// instead of its folder.
const std::string kBadPath =
    "\r\nError: Bad pathname specified on command line for PELLTEXT.DAT.\r\n"
    "Check to make sure that you specify the pathname only (not filename) of\r\n"
    "where PELLTEXT.DAT file is residing.  Format: PELLIX C:\\PELLIX\r\n"
    "Where C:\\PELLIX represents the path to where PELLTEXT.DAT is located.\r\n";
// Expected for a name containing a semicolon or one too long for a path name.
const std::string kBadName =
    "\r\nBad pathname specified for PELLTEXT.DAT.  Make sure file is there.\r\n";
// Expected when the file has fewer than four lines, so its header cannot be read whole.
const std::string kModified =
    "\r\nPELLTEXT.DAT file has been modified incorrectly.  Check the file and\r\n"
    "verses you added to make sure they are the correct number and format.\r\n";
// Expected for a signature with a trailing blank, in lower case, or in a file whose lines end in
// line feeds alone.
const std::string kSignature =
    "Error in 'PELLTEXT.DAT' file.  Not a valid PELLIX file.\r\n"
    "It is corrupted.  Replace with PELLTEXT.DAT that came with PELLIX.\r\n";
// Expected for a colour below 0 or above 31, and it takes priority when the count is wrong too.
const std::string kColor =
    "Error in Text foreground color number.  Line 3 of PELLTEXT.DAT must have\r\n"
    "a number between 0 and 31 which represents a valid foreground color code.\r\n"
    "Please consult the PELLIX documentation file for help with the color codes.\r\n";
// Expected for a count of 0, an empty count line or a count that is a word.
const std::string kCount =
    "Error: Line 4 of PELLTEXT.DAT must contain a positive number which\r\n"
    "represents the maximum number of verses in the PELLTEXT.DAT file.\r\n";
// Expected when the file ends before the chosen verse is reached.
const std::string kSkippedPastEnd =
    "Error in PELLTEXT.DAT file. End of file reached prematurely.\r\n"
    "Check the 4th line in PELLTEXT.DAT to make sure it is a number equal to the\r\n"
    "maximum number of verses in the PELLTEXT.DAT file.  Also check that any\r\n"
    "verses you added are terminated by the @ sign on a line by itself.\r\n";
// Expected when the chosen verse is reached but the file ends before its "@" line; the banner and
// the verse lines already read come first.
const std::string kUnterminated =
    "Error in PELLTEXT.DAT file.  An attempt to input data past the end of the\r\n"
    "file happended. This is usually caused by lack of verse text or improperly\r\n"
    "terminated verses (no @ on line by itself at end of added verses).\r\n"
    "\r\n"
    "Please edit your PELLTEXT.DAT file with a text editor and fix the error(s).\r\n";
// Expected when the colour or the count is too large to be held, as 40000 is for either.
const std::string kOverflow =
    "\r\nThere is an invalid numeric value (number) in line 3 or 4 of your\r\n"
    "PELLTEXT.DAT verse file.  Line 3 should be a whole positive number\r\n"
    "between 0 and 31 which represents the foreground color code of your BIBLE\r\n"
    "verse text (see documentation file PELLIX.DOC about color codes).  Line 4\r\n"
    "of the PELLTEXT.DAT file should have a whole non-zero positive number which\r\n"
    "represents the total number of verses in the PELLTEXT.DAT text file.  Again\r\n"
    "please see the documentation file for information about the maximum verse\r\n"
    "number.  Your PELLTEXT.DAT file should look like this format:\r\n"
    "\r\n"
    "Line 2  CLS if you want the screen cleared or NOCLS if not\r\n"
    "Line 3  14        A single color number (in this case, 14 or yellow)\r\n"
    "Line 4  150       Maximum number of total Bible verses in this file\r\n"
    "Line 5-end of file contain text of your verses each verse being followed\r\n"
    "by a @ character on a line by itself.\r\n";

constexpr ClockReading kMidnight{0, 0, 0, 0};  // verse 115 of 150
constexpr ClockReading kNoon{12, 0, 0, 0};     // verse 83 of 150

class DailyVerseTest : public ::testing::Test {
 protected:
  // The screen is 80 by 25; output is marked redirected so text goes to the memory output, which
  // the banner test changes by clearing the flag.
  DailyVerseTest() : screen(80, 25) {
    host.screen = &screen;
    host.standardOutput = &output;
    host.outputRedirected = true;
    host.inputRedirected = true;
    directory.Enter();
  }
  // Noon is the default, so a run with no time given shows verse 83 of a 150-verse file.
  int Run(const std::string& arguments, ClockReading time = kNoon) {
    clock.Set(time);
    SetArgumentText(arguments);
    return RunProgram(kModule, ShowDailyVerse, host);
  }
  // The temporary folder as the daily program names it: upper case, backslashes.
  std::string DosDirectory() const {
    // For example "/tmp/x1" becomes "C:\TMP\X1"; only ASCII letters change case.
    std::string name = "C:" + directory.path().string();
    for (char& c : name) {
      if (c == '/') c = '\\';
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return name;
  }

  testing::TempDir directory;
  platform::MemoryScreen screen;
  platform::MemoryOutput output;
  platform::Host host;
  platform::FixedClock clock;
};

// Two folders whose names share a short form (MY-VERSE.S-2): the folder named is the one read,
// however it is named, although the command tail reaches the name rules in upper case.
TEST_F(DailyVerseTest, TheFolderNamedIsTheFolderRead) {
  std::string verses2026 = VerseFile("NOCLS", "14", "1", 1);
  // "Verse 1 first" and "Year 2026 one" are both 13 characters long, so the line becomes "Year
  // 2026 one line" and only the 2026 file shows it.
  verses2026.replace(verses2026.find("Verse 1 first"), 13, "Year 2026 one");
  directory.Write("my-verses-2025/PELLTEXT.DAT", VerseFile("NOCLS", "14", "1", 1));
  // The 2026 folder holds its file under a lower-case name, which must still be read.
  directory.Write("my-verses-2026/pelltext.dat", verses2026);
  const std::string root = directory.path().string();
  const std::string shown2026 = kBanner + "Year 2026 one line\r\nVerse 1 last line\r\n";
  struct Case {
    const char* inside;
    std::string arguments;
    std::string shown;
  } cases[] = {
      {"", "my-verses-2026", shown2026},
      {"", "my-verses-2025", Shown(1)},
      {"", root + "/my-verses-2026/", shown2026},
      {"my-verses-2025", root + "/my-verses-2026", shown2026},
      {"my-verses-2025", "../my-verses-2026", shown2026},
      {"my-verses-2026", "../My-Verses-2025", Shown(1)},
      {"my-verses-2026", root + "/my-verses-2026", shown2026},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments + " from " + c.inside);
    // The working folder changes before each case, so a relative tail such as "../my-verses-2026"
    // is resolved from the folder named in inside.
    std::filesystem::current_path(directory.path() / c.inside);
    output.clear();
    EXPECT_EQ(Run(c.arguments), 0);
    EXPECT_EQ(output.bytes(), c.shown);
  }
}

TEST_F(DailyVerseTest, WorkedChoicesOfTheDay) {
  directory.Write("PELLTEXT.DAT", VerseFile("NOCLS", "14", "150", 150));
  struct Case {
    ClockReading time;
    int verse;
  };
  // These times and verses are fixed for a 150-verse file; 12:00:00.01 still gives 83, so one
  // hundredth past noon does not move the choice.
  for (const Case& c : {Case{kMidnight, 115}, Case{{8, 30, 15, 25}, 43}, Case{kNoon, 83},
                        Case{{12, 0, 0, 1}, 83}, Case{{23, 59, 59, 99}, 61}}) {
    SCOPED_TRACE(c.verse);
    output.clear();
    EXPECT_EQ(Run("", c.time), 0);
    EXPECT_EQ(output.bytes(), Shown(c.verse));
  }
}

TEST_F(DailyVerseTest, CountOfOneAlwaysShowsTheFirstVerse) {
  // Three verses are written but the count is 1, so any time of day shows verse 1 and the other
  // two are never reached.
  directory.Write("PELLTEXT.DAT", VerseFile("NOCLS", "14", "1", 3));
  EXPECT_EQ(Run("", {17, 3, 9, 41}), 0);
  EXPECT_EQ(output.bytes(), Shown(1));
}

TEST_F(DailyVerseTest, BannerInBrightWhiteVerseInTheFilesColour) {
  directory.Write("PELLTEXT.DAT", VerseFile("NOCLS", "30", "1", 1));
  // With the redirect flag cleared the text goes to the screen, and the memory output stays empty.
  host.outputRedirected = false;
  EXPECT_EQ(Run(""), 0);
  EXPECT_EQ(output.bytes(), "");
  EXPECT_TRUE(screen.RowText(0).starts_with("PELLIX2 1.0 [OS/2] - Bible verse of the day - "));
  // Both banner lines carry attribute 0x0F; the two empty lines that follow it take rows 2 and 3.
  EXPECT_EQ(screen.At(0, 0).attribute, 0x0F);
  EXPECT_EQ(screen.At(1, 7).attribute, 0x0F);
  EXPECT_EQ(screen.RowText(2), "");
  EXPECT_EQ(screen.RowText(3), "");
  EXPECT_EQ(screen.RowText(4), "Verse 1 first line");
  EXPECT_EQ(screen.At(4, 0).attribute, 0x8E);  // colour 30: yellow, blinking
  EXPECT_EQ(screen.RowText(5), "Verse 1 last line");
  // The cursor ends at the start of the row after the verse and is left visible.
  EXPECT_EQ(screen.cursorRow(), 6);
  EXPECT_EQ(screen.cursorColumn(), 0);
  EXPECT_TRUE(screen.cursorVisible());
}

// 30 directory levels: cut to 256 characters, still far beyond the 128 of a path name.
std::string LongTail() {
  std::string tail;
  // Each level adds 9 characters, so 30 levels give 270.
  for (int level = 0; level < 30; ++level) tail += "\\ABCDEFGH";
  return tail;
}

struct TailCase {
  const char* name;
  std::string tail;  // {dir} stands for the temporary folder, as typed by the user
  std::string expected;
  // 0 where the run ends in an explanation, 65535 where it ends in a failure report.
  int resultCode;
};

TEST_F(DailyVerseTest, CommandTailForms) {
  directory.Write("VERSES/PELLTEXT.DAT", VerseFile("NOCLS", "14", "150", 150));
  directory.Write("NOFILE/README", "");
  // The same folder is typed in DOS form, in lower case and with forward slashes, and each form
  // must find the same file.
  std::string dir = DosDirectory();
  std::string lower = dir;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string slashes = directory.path().string();
  // A missing file in an existing folder gets kMissing, a missing folder or a tail naming the file
  // itself gets kBadPath, and names the path rules refuse get kBadName; only the absent drive ends
  // in a report with status 65535.
  const std::vector<TailCase> cases = {
      {"upper case", dir + "\\VERSES", Shown(83), 0},
      {"lower case", lower + "\\verses", Shown(83), 0},
      {"trailing backslash", dir + "\\VERSES\\", Shown(83), 0},
      {"leading blanks", "   " + dir + "\\VERSES", Shown(83), 0},
      {"forward slashes", slashes + "/verses", Shown(83), 0},
      {"relative", "verses", Shown(83), 0},
      {"no verse file there", dir + "\\NOFILE", kMissing, 0},
      {"no such directory", dir + "\\MISSING", kBadPath, 0},
      {"names the file itself", dir + "\\VERSES\\PELLTEXT.DAT", kBadPath, 0},
      {"semicolon", dir + "\\VER;SES", kBadName, 0},
      {"too long for a path name", LongTail(), kBadName, 0},
      {"drive that does not exist", "D:\\VERSES",
       "\r\n\r\nDevice unavailable in line 1000 of module PELLIX2  at address 2E4B:04BA\r\n",
       65535},
  };
  for (const TailCase& c : cases) {
    SCOPED_TRACE(c.name);
    output.clear();
    EXPECT_EQ(Run(c.tail), c.resultCode);
    EXPECT_EQ(output.bytes(), c.expected);
  }
}

TEST(CommandTailTest, ArgumentTextBecomesTheTail) {
  struct Case {
    std::string arguments;
    std::string tail;
  };
  // The tail drops leading blanks, upper-cases only a to z, stops at a carriage return and keeps
  // at most 256 characters: 300 q's give 256 Q's.
  for (const Case& c : std::vector<Case>{
           {"", ""},
           {"   ", ""},
           {"  c:\\verses", "C:\\VERSES"},
           {"D:\\X ", "D:\\X "},        // a blank at the end stays
           {"\tx", "\tX"},              // a TAB is no blank
           {"a\rb", "A"},               // copying stops at a carriage return
           {"\xe9t\xe9", "\xe9T\xe9"},  // only a-z change
           {std::string(300, 'q'), std::string(256, 'Q')},
       }) {
    SCOPED_TRACE(c.arguments);
    SetArgumentText(c.arguments);
    EXPECT_EQ(CommandTail(), c.tail);
  }
}

TEST_F(DailyVerseTest, DriveAloneAndTrailingSlashGetTheirBackslash) {
  // C: stands for the root directory, which holds no verse file here.
  EXPECT_EQ(Run("c:"), 0);
  EXPECT_EQ(output.bytes(), kMissing);
  directory.Write("VERSES/PELLTEXT.DAT", VerseFile("NOCLS", "14", "1", 1));
  output.clear();
  // A forward-slash path with a trailing slash still names the folder and finds its file.
  EXPECT_EQ(Run(directory.path().string() + "/verses/"), 0);
  EXPECT_EQ(output.bytes(), Shown(1));
}

TEST_F(DailyVerseTest, HeaderFaultWithoutAnExplanationEndsInTheReport) {
  // A colour line that does not read as a number ends in a failure report with status 65535, not
  // in one of the explanations.
  directory.Write("PELLTEXT.DAT", VerseFile("NOCLS", "14.5%", "1", 1));
  EXPECT_EQ(Run(""), 65535);
  EXPECT_EQ(output.bytes(),
            "\r\n\r\nType mismatch in line 1000 of module PELLIX2  at address 2E4B:04BA\r\n");
}

TEST_F(DailyVerseTest, NoTailAndNoFileExplainsWhereToPutIt) {
  // With no tail the file is looked for in the current folder, which the test leaves empty.
  EXPECT_EQ(Run(""), 0);
  EXPECT_EQ(output.bytes(), kMissing);
}

struct FileCase {
  const char* name;
  std::string file;
  std::string expected;
  // Noon by default, so a count of 150 chooses verse 83 and a count of 1 chooses verse 1.
  ClockReading time = kNoon;
};

TEST_F(DailyVerseTest, FaultsOfTheFileAreExplained) {
  const std::string header = "PELLIX VERSE FILE 1.0\r\nNOCLS\r\n";
  // Checks run in this order: fewer than four lines, then the exact signature, then colour before
  // count, so colour 99 with count 0 reports only the colour; the text after 14 on the colour line
  // makes the count check fail although the next line holds 1.
  const std::vector<FileCase> cases = {
      {"empty file", "", kModified},
      {"signature only", "PELLIX VERSE FILE 1.0\r\n", kModified},
      {"two lines", header, kModified},
      {"three lines", header + "14\r\n", kModified},
      {"signature with a trailing blank", "PELLIX VERSE FILE 1.0 \r\nNOCLS\r\n14\r\n1\r\n",
       kSignature},
      {"signature in lower case", "pellix verse file 1.0\r\nNOCLS\r\n14\r\n1\r\n", kSignature},
      {"line feeds only", "PELLIX VERSE FILE 1.0\nNOCLS\n14\n1\nA\n@\n", kSignature},
      {"colour 32", VerseFile("NOCLS", "32", "1", 1), kColor},
      {"colour -1", VerseFile("NOCLS", "-1", "1", 1), kColor},
      {"colour and count both wrong", VerseFile("NOCLS", "99", "0", 1), kColor},
      {"colour 40000", VerseFile("NOCLS", "40000", "1", 1), kOverflow},
      {"count 40000", VerseFile("NOCLS", "14", "40000", 1), kOverflow},
      {"count 0", VerseFile("NOCLS", "14", "0", 1), kCount},
      {"count empty", VerseFile("NOCLS", "14", "", 1), kCount},
      {"count a word", VerseFile("NOCLS", "14", "many", 1), kCount},
      {"comment after the colour", VerseFile("NOCLS", "14 yellow", "1", 1), kCount},
      {"count beyond the verses present", VerseFile("NOCLS", "14", "150", 80), kSkippedPastEnd},
      {"nothing after the header, verse 1 chosen", header + "14\r\n1\r\n", kBanner + kUnterminated},
      {"nothing after the header, verse 83 chosen", header + "14\r\n150\r\n", kSkippedPastEnd},
      {"last verse unterminated", header + "14\r\n1\r\nIn the beginning\r\n",
       kBanner + "In the beginning\r\n" + kUnterminated},
  };
  // Every fault in this list is explained on standard output and the run still ends with status 0.
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    directory.Write("PELLTEXT.DAT", c.file);
    output.clear();
    EXPECT_EQ(Run("", c.time), 0);
    EXPECT_EQ(output.bytes(), c.expected);
  }
}

// Whatever the file holds, the run ends in an explanation or a report, never anything else.
TEST_F(DailyVerseTest, BadInputEndsInAnExplanationOrAReport) {
  const std::string report75 =
      "\r\n\r\nPath/File access error in line 1000 of module PELLIX2  at address 2E4B:04BA\r\n";
  // The length is given so the NUL bytes stay in the file.
  directory.Write("junk/PELLTEXT.DAT", std::string("\x00\xFF\x1B[2J\x9B\x07\r\n\x1A", 10));
  directory.Write("huge/PELLTEXT.DAT", std::string(1 << 20, 'x'));
  directory.Write("noends/PELLTEXT.DAT", std::string(4096, 'y'));
  directory.MakeDirectory("dir/PELLTEXT.DAT");
  struct Case {
    const char* tail;
    std::string expected;
    int resultCode;
  };
  // Binary bytes, a megabyte without a line end and 4096 bytes without one all fail the signature
  // check instead of being read as lines.
  for (const Case& c : {Case{"junk", kSignature, 0}, Case{"huge", kSignature, 0},
                        Case{"noends", kSignature, 0}, Case{"dir", report75, 65535}}) {
    SCOPED_TRACE(c.tail);
    output.clear();
    EXPECT_EQ(Run(c.tail), c.resultCode);
    EXPECT_EQ(output.bytes(), c.expected);
  }
}

TEST_F(DailyVerseTest, FileThatCannotBeOpenedOrReadIsReported) {
  directory.Write("PELLTEXT.DAT", VerseFile("NOCLS", "14", "150", 150));
  platform::ScopedSystemCalls calls;
  // The replaced open fails every call with EACCES, so the file cannot be opened and the run ends
  // in a report.
  platform::systemCalls.open = [](const char*, int) {
    errno = EACCES;
    return -1;
  };
  EXPECT_EQ(Run(""), 65535);
  EXPECT_EQ(output.bytes(),
            "\r\n\r\nPath/File access error in line 1000 of module PELLIX2  at address "
            "2E4B:04BA\r\n");

  // open is put back to the real call before read is replaced, so this second run opens the file
  // and fails on its first read with EIO.
  platform::systemCalls = platform::RealSystemCalls();
  platform::systemCalls.read = [](int, void*, std::size_t) -> long {
    errno = EIO;
    return -1;
  };
  output.clear();
  EXPECT_EQ(Run(""), 65535);
  EXPECT_EQ(output.bytes(),
            "\r\n\r\nPath/File access error in line 1000 of module PELLIX2  at address "
            "2E4B:04BA\r\n");
}

TEST_F(DailyVerseTest, ColourAndCountOnOneLineLeaveLineFourToTheFirstVerse) {
  // "14,1" gives both numbers from one line, so "Grace", on the fourth line, is taken as verse 1
  // and shown.
  directory.Write("PELLTEXT.DAT", "PELLIX VERSE FILE 1.0\r\nNOCLS\r\n14,1\r\nGrace\r\n@\r\n");
  EXPECT_EQ(Run(""), 0);
  EXPECT_EQ(output.bytes(), kBanner + "Grace\r\n");
}

TEST_F(DailyVerseTest, VerseLinesAsTheyStand) {
  // Leading blanks, an empty line and a tab are shown as written; "@ the end" starts with "@" and
  // ends the verse, so "never shown" is never printed.
  directory.Write("PELLTEXT.DAT",
                  "PELLIX VERSE FILE 1.0\r\nNOCLS\r\n14\r\n1\r\n"
                  "  Jesus wept.\r\n\r\n\tJohn 11:35\r\n@ the end\r\nnever shown\r\n@\r\n");
  EXPECT_EQ(Run(""), 0);
  EXPECT_EQ(output.bytes(), kBanner + "  Jesus wept.\r\n\r\n\tJohn 11:35\r\n");
}

TEST_F(DailyVerseTest, ClsClearsTheScreenAndItsNearMissesDoNot) {
  struct Case {
    std::string line;
    bool clears;
  };
  // Only a line beginning with upper-case CLS clears the screen, so "CLSX and more" clears and "
  // CLS", "cls" and "NOCLS" do not.
  for (const Case& c :
       {Case{"CLS", true}, Case{"CLSX and more", true}, Case{"cls", false}, Case{"Cls", false},
        Case{" CLS", false}, Case{"NOCLS", false}, Case{"CL", false}, Case{"", false}}) {
    SCOPED_TRACE(c.line);
    directory.Write("PELLTEXT.DAT", VerseFile(c.line, "14", "1", 1));
    // The bottom row is filled before each run; it is empty afterwards only if the screen was
    // cleared.
    screen.Fill(24, "left on the bottom row");
    EXPECT_EQ(Run(""), 0);
    EXPECT_EQ(screen.RowText(24).empty(), c.clears);
  }
}

TEST_F(DailyVerseTest, WithoutAScreenShowingAVerseIsDeviceUnavailable) {
  // Without a screen, showing the verse ends in "Device unavailable" with status 65535, even
  // though output is marked redirected.
  host.screen = nullptr;
  directory.Write("PELLTEXT.DAT", VerseFile("NOCLS", "14", "1", 1));
  EXPECT_EQ(Run(""), 65535);
  EXPECT_EQ(output.bytes(),
            "\r\n\r\nDevice unavailable in line 1000 of module PELLIX2  at address 2E4B:04BA\r\n");
}

}  // namespace
}  // namespace pellix::daily
