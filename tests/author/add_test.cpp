// pelltext add: the verse from standard input, wrapped, with its reference and its "@" line, the
// count updated, the file created when the folder has none.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "author/fix.h"
#include "tests/author/run_pelltext.h"
#include "tests/support/temp_dir.h"
#include "tests/support/texts.h"

namespace pellix::author {
namespace {

using testing::ChineseText;

using testing::RegularFile;
using testing::RunPelltext;

const std::string kHeader = "PELLIX VERSE FILE 1.0\r\nNOCLS\r\n";

// One line ending in a single LF; at the wrap width its first 78 cells, up to "whosoever", make
// the first line, since adding " believeth" would reach 88.
const std::string kJohn316 =
    "For God so loved the world, that he gave his only begotten Son, that whosoever believeth "
    "in him should not perish, but have everlasting life.\n";

class AddTest : public ::testing::Test {
 protected:
  // Each test runs inside its own temporary folder, so the relative paths in the arguments resolve
  // there.
  AddTest() { folder.Enter(); }
  pellix::testing::TempDir folder;
};

TEST_F(AddTest, CreatesTheFileWithItsHeaderInAFolderThatHasNone) {
  folder.MakeDirectory("verses");
  const testing::PelltextRun run = RunPelltext({"add", "--ref", "John 3:16", "verses"}, kJohn316);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "verses/PELLTEXT.DAT: created; verse 1 added, 2 lines\n");
  // The reference follows the last line after one blank, and a line holding "@" alone ends the
  // verse; the second line is 74 cells with the reference.
  EXPECT_EQ(testing::ReadFile(folder.path() / "verses" / "PELLTEXT.DAT"),
            kHeader + "14\r\n1\r\n" +
                "For God so loved the world, that he gave his only begotten Son, that "
                "whosoever\r\n"
                "believeth in him should not perish, but have everlasting life. (John 3:16)\r\n"
                "@\r\n");
}

TEST_F(AddTest, FindsTheFolderIgnoringCase) {
  folder.MakeDirectory("verses");
  // The first run creates the file and the second appends to it; both name it by the spelling on
  // disk.
  for (const char* path : {"VERSES", "Verses/pelltext.dat"}) {
    SCOPED_TRACE(path);
    const testing::PelltextRun run = RunPelltext({"add", path}, "Jesus wept.\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("verses/")) << run.out;
  }
  EXPECT_EQ(testing::ReadFile(folder.path() / "verses" / "PELLTEXT.DAT"),
            kHeader + "14\r\n2\r\nJesus wept.\r\n@\r\nJesus wept.\r\n@\r\n");
}

TEST_F(AddTest, TheReferenceIsNeverBroken) {
  folder.MakeDirectory("verses");
  // 70 bytes plus " (John 3:16)" would be 82 cells, over the 78 of a line, so the whole reference
  // moves to a line of its own.
  const std::string verse = std::string(70, 'x') + "\n";
  const testing::PelltextRun run = RunPelltext({"add", "--ref", "John 3:16", "verses"}, verse);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(testing::ReadFile(folder.path() / "verses" / "PELLTEXT.DAT"),
            kHeader + "14\r\n1\r\n" + std::string(70, 'x') + "\r\n(John 3:16)\r\n@\r\n");
}

TEST_F(AddTest, AppendsToAFileAndUpdatesTheCount) {
  folder.Write("PELLTEXT.DAT", RegularFile(2, 2));
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
    std::string added;
  };
  std::string expected = RegularFile(2, 2);
  int verses = 2;
  // The cases use the short and "=" forms of the options, keep a long line whole, drop blank lines
  // at the ends and blanks that end a line while keeping leading blanks and a blank line inside,
  // and take input with no final LF as a line.
  for (const Case& c : {
           Case{{"add", "-r", "John 11:35"}, "Jesus wept.\n", "Jesus wept. (John 11:35)\r\n"},
           Case{{"add", "--no-wrap"}, kJohn316, kJohn316.substr(0, kJohn316.size() - 1) + "\r\n"},
           Case{{"add"},
                "\n\n  Two lines  \r\n\r\nwith a gap\n\n",
                "  Two lines\r\n\r\nwith a gap\r\n"},
           Case{{"add", "-W", "--ref=Ps 23:1"},
                "The LORD is my shepherd",
                "The LORD is my shepherd (Ps 23:1)\r\n"},
       }) {
    SCOPED_TRACE(c.input);
    const testing::PelltextRun run = RunPelltext(c.arguments, c.input);
    EXPECT_EQ(run.status, 0) << run.err;
    ++verses;
    const std::size_t countAt =
        expected.find("\r\n", expected.find("\r\n", expected.find("\r\n") + 2) + 2) + 2;
    // The count line is replaced, the rest is kept, and the new verse is appended with its "@"
    // line.
    expected = expected.substr(0, countAt) + std::to_string(verses) +
               expected.substr(expected.find("\r\n", countAt)) + c.added + "@\r\n";
    EXPECT_EQ(testing::ReadFile(folder.path() / "PELLTEXT.DAT"), expected);
    // check must find nothing wrong after each add.
    const testing::PelltextRun check = RunPelltext({"check"});
    EXPECT_EQ(check.status, 0) << check.out;
  }
  // Updating a file that already exists leaves a backup beside it.
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "PELLTEXT.BAK"));
}

TEST_F(AddTest, RepairsTheFileFirstAndSaysSo) {
  // Line ends of LF alone, a last verse without its "@" line and a count of 1 for two verses; each
  // fix is reported before the add, which then makes the count 3.
  folder.Write("PELLTEXT.DAT", "PELLIX VERSE FILE 1.0\nNOCLS\n14\n1\nA\n@\nB\n");
  const testing::PelltextRun run = RunPelltext({"add"}, "C\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "PELLTEXT.DAT: fixed: line ends are now CR LF (7 line feeds alone)\n"
            "PELLTEXT.DAT: fixed: line 8: an \"@\" line now ends verse 2\n"
            "PELLTEXT.DAT: fixed: line 4: the count is now 2 (was 1)\n"
            "PELLTEXT.DAT: verse 3 added, 1 line\n");
  EXPECT_EQ(testing::ReadFile(folder.path() / "PELLTEXT.DAT"),
            kHeader + "14\r\n3\r\nA\r\n@\r\nB\r\n@\r\nC\r\n@\r\n");
}

TEST_F(AddTest, RefusesWhatWouldBreakTheFileAndChangesNothing) {
  const std::string before = RegularFile(1, 1);
  folder.Write("PELLTEXT.DAT", before);
  folder.Write("odd/PELLTEXT.DAT", kHeader + "14 yellow\r\n1\r\nA\r\n@\r\n");
  folder.Write("junk/PELLTEXT.DAT", "not a verse file\n");
  // A file already at 32767 verses, the most a 16-bit count holds, cannot take one more.
  folder.Write("full/PELLTEXT.DAT", RegularFile(32767, 32767));
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
    std::string err;
  };
  for (const Case& c : {
           Case{{"add"},
                "first\n@ second\n",
                "pelltext: line 2 of the verse starts with \"@\", which would end the verse "
                "there\n"},
           Case{{"add"}, "\n \n", "pelltext: no verse text on standard input\n"},
           Case{{"add"},
                std::string("a\0b\n", 4),
                "pelltext: the verse holds a NUL or Ctrl-Z byte, which pellix2 would drop or stop "
                "at\n"},
           Case{{"add", "odd"},
                "text\n",
                "pelltext: odd/PELLTEXT.DAT: the count cannot be updated: line 4 must hold the "
                "count alone (run 'pelltext check'); nothing was changed\n"},
           Case{{"add", "junk"},
                "text\n",
                "pelltext: junk/PELLTEXT.DAT: line 1 is not the signature \"PELLIX VERSE FILE "
                "1.0\", even with line ends, blanks and case mended: it may not be a verse file at "
                "all; nothing was changed\n"},
           Case{{"add", "nowhere"}, "text\n", "pelltext: nowhere: File not found\n"},
           Case{{"add", "nowhere/PELLTEXT.DAT"},
                "text\n",
                "pelltext: nowhere/PELLTEXT.DAT: File not found\n"},
           Case{{"add", "--no-wrap"},
                std::string(40000, 'x'),
                "pelltext: line 1 of the verse is 40000 bytes long; pellix2 reads lines of at most "
                "32767 bytes; nothing was changed\n"},
           Case{{"add", "full"},
                "text\n",
                "pelltext: full/PELLTEXT.DAT: the file holds 32767 verses; pellix2 shows none "
                "beyond verse 32767; nothing was changed\n"},
           Case{{"add", "--ref", "a\nb"},
                "text\n",
                "pelltext: the reference must be one line of text\nTry 'pelltext --help' for more "
                "information.\n"},
       }) {
    SCOPED_TRACE(c.err);
    const testing::PelltextRun run = RunPelltext(c.arguments, c.input);
    // Every refusal exits with status 2, writes nothing to standard output and leaves the files as
    // they were.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_EQ(testing::ReadFile(folder.path() / "PELLTEXT.DAT"), before);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "PELLTEXT.BAK"));
  // A missing folder is not created.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "nowhere"));
}

// What check would say of the new verse is said as it is added.
TEST_F(AddTest, WarnsOfWhatTheScreenWillNotShowAsTyped) {
  folder.Write("PELLTEXT.DAT", RegularFile(1, 1));
  // A bell byte is still added, but it is warned of with its line number in the file.
  testing::PelltextRun run = RunPelltext({"add"}, "ring\x07 the bell\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "PELLTEXT.DAT: verse 2 added, 1 line\n"
            "PELLTEXT.DAT:8: warning: a bell character (0x07) sounds a tone instead of showing\n");
  // 44 wide characters take 88 cells; kept on one line by --no-wrap they exceed 80 columns, while
  // wrapping splits them into two lines with no warning.
  run = RunPelltext({"add", "--no-wrap"}, ChineseText(44) + "\n");
  EXPECT_EQ(run.out,
            "PELLTEXT.DAT: verse 3 added, 1 line\n"
            "PELLTEXT.DAT:10: warning: the line is 88 characters wide: on an 80-column screen it "
            "wraps, in the middle of a word\n");
  run = RunPelltext({"add"}, ChineseText(44) + "\n");
  EXPECT_EQ(run.out, "PELLTEXT.DAT: verse 4 added, 2 lines\n");
}

TEST(VerseLinesTest, WrapsAtBlanksWithinTheWidth) {
  struct Case {
    std::string text;
    std::size_t width;
    std::vector<std::string> lines;
  };
  // A width of 0 never wraps, a word wider than the width keeps a line to itself, and widths count
  // cells, not bytes, so "ééé é" is 9 bytes but 5 cells; the break before "@home" moves back one
  // word so that no line starts with "@"; CR LF, a lone CR and LF all end a line, and blank lines
  // at the ends are dropped.
  for (const Case& c : std::vector<Case>{
           {"one two three four", 9, {"one two", "three", "four"}},
           {"one two three four", 0, {"one two three four"}},
           {"abcdefghijkl mn", 5, {"abcdefghijkl", "mn"}},
           {"mail me @home now", 10, {"mail", "me @home", "now"}},
           {"a  b", 1, {"a", "b"}},
           {"\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9", 5, {"\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9"}},
           {"\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9",
            4,
            {"\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9"}},
           {"x\r\ny\rz\n", 0, {"x", "y", "z"}},
           {ChineseText(44), 78, {ChineseText(39), ChineseText(5)}},
           {ChineseText(44), 0, {ChineseText(44)}},
           {"\n\nx\n\n", 0, {"x"}},
       }) {
    SCOPED_TRACE(c.text);
    // VerseLines returns the lines without their line ends.
    EXPECT_EQ(VerseLines(c.text, c.width), c.lines);
  }
}

}  // namespace
}  // namespace pellix::author
