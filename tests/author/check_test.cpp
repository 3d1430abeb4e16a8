// pelltext check on small verse files broken in the ways authors break them: each problem on a
// line of its own, FILE:LINE: error|warning: TEXT, then the summary; the exit status says
// whether there were errors.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/author/run_pelltext.h"
#include "tests/support/temp_dir.h"
#include "tests/support/texts.h"

namespace pellix::author {
namespace {

// 44 Chinese characters: 88 cells on the screen.
const std::string kChinese44 = testing::ChineseText(44);

using testing::RegularFile;
using testing::RunPelltext;

const std::string kHeader = "PELLIX VERSE FILE 1.0\r\nNOCLS\r\n";

// Splits output on line feeds and drops them; a last line without a line feed still counts, and
// empty text gives no lines. Used to count the problem lines and the summary line that check
// prints.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One check run: the file's bytes, the exit status expected (0 when check finds only warnings or
// nothing, 1 when it finds an error), and the problem lines expected before the summary.
struct CheckCase {
  const char* name;
  std::string file;
  int status;
  // Each problem line in order, without "PELLTEXT.DAT:" in front, cut anywhere after the kind.
  std::vector<std::string> problems;
};

// Every test runs inside a fresh temporary folder that it enters first, so a bare PELLTEXT.DAT or
// a relative folder name resolves there.
class CheckTest : public ::testing::Test {
 protected:
  CheckTest() { folder.Enter(); }
  pellix::testing::TempDir folder;
};

TEST_F(CheckTest, ProblemsOfEachKind) {
  const std::vector<CheckCase> cases = {
      {"regular", RegularFile(2, 2), 0, {}},
      {"Linux line ends",
       "PELLIX VERSE FILE 1.0\nNOCLS\n14\n1\nA\n@\n",
       1,
       {"1: error: line 1 is not the signature \"PELLIX VERSE FILE 1.0\": the lines end with a "
        "line feed alone"}},
      {"trailing blank",
       "PELLIX VERSE FILE 1.0 \r\nNOCLS\r\n14\r\n1\r\nA\r\n@\r\n",
       1,
       {"1: error: line 1 is not the signature \"PELLIX VERSE FILE 1.0\": it has blanks at its "
        "end; pellix2 says \"Not a valid PELLIX file\""}},
      {"case",
       "Pellix Verse File 1.0\r\nNOCLS\r\n14\r\n1\r\nA\r\n@\r\n",
       1,
       {"1: error: line 1 is not the signature \"PELLIX VERSE FILE 1.0\": its case differs"}},
      {"byte order mark",
       "\xEF\xBB\xBFPELLIX VERSE FILE 1.0\r\nNOCLS\r\n14\r\n1\r\nA\r\n@\r\n",
       1,
       {"1: error: line 1 is not the signature \"PELLIX VERSE FILE 1.0\": it starts with a UTF-8 "
        "byte order mark"}},
      {"controls of the file never reach the terminal in a message",
       "\x1B[2J\x9B\xC3\xA9\r\nNOCLS\r\n14\r\n1\r\nA\r\n@\r\n",
       1,
       {"1: error: line 1 is not the signature \"PELLIX VERSE FILE 1.0\": it reads "
        "\"\\x1B[2J\\x9B\xC3\xA9\"; pellix2 says"}},
      {"three lines", kHeader + "14\r\n", 1, {"3: error: the file ends after 3 header lines"}},
      {"empty", "", 1, {"1: error: the file is empty"}},
      {"count beyond the verses",
       RegularFile(5, 2),
       1,
       {"4: error: the count is 5 but 2 verses are ended by an \"@\" line: for verse 3 pellix2 "
        "says \"An attempt to input data past the end of the file happended\", and for verses 4 "
        "to 5 it says \"End of file reached prematurely\""}},
      {"verse appended with echo",
       RegularFile(3, 2) + "Jesus wept.\n@\n",
       1,
       {"11: error: verse 3 has no \"@\" line after it: pellix2 shows it and then \"An attempt",
        "11: warning: a line feed alone does not end a line: lines 11 to 13 are read as one "
        "line"}},
      {"last verse without its @",
       RegularFile(3, 2) + "Jesus wept.\r\n",
       1,
       {"11: error: verse 3 has no \"@\" line after it"}},
      {"count forgotten",
       RegularFile(2, 3),
       0,
       {"4: warning: the count is 2 but 3 verses are in the file: verse 3 is never shown"}},
      {"unterminated text after the counted verses",
       RegularFile(2, 2) + "draft\r\n",
       0,
       {"11: warning: the text after the last \"@\" line is never shown"}},
      {"colour 32",
       RegularFile(1, 1, "32"),
       1,
       {"3: error: the colour \"32\" reads as 32: it must be 0 to 31"}},
      {"colour 40000",
       RegularFile(1, 1, "40000"),
       1,
       {"3: error: the colour \"40000\" is beyond the whole numbers -32768 to 32767"}},
      {"colour with a type suffix",
       RegularFile(1, 1, "14.5%"),
       1,
       {"3: error: the colour \"14.5%\" is no number pellix2 accepts; it stops with the run-time "
        "error \"Type mismatch\""}},
      {"word after the colour",
       kHeader + "14 yellow\r\n1\r\nA\r\n@\r\n",
       1,
       {"3: error: the count \"yellow\" reads as 0 (read from the rest of the colour's line"}},
      {"colour and count on one line",
       kHeader + "14,1\r\nA\r\n@\r\n",
       0,
       {"3: warning: the colour and the count share one line"}},
      {"word after the count",
       kHeader + "14\r\n1 verse\r\nA\r\n@\r\n",
       0,
       {"4: warning: the text after the count, \"verse\", is read as the first line of verse 1"}},
      {"count zero",
       RegularFile(0, 1),
       1,
       {"4: error: the count \"0\" reads as 0: it must be 1 to 32767"}},
      {"Ctrl-Z before the end",
       RegularFile(1, 1) + "\x1A" + "more\r\n",
       0,
       {"8: warning: a Ctrl-Z ends the file here: the 6 bytes after it are never read"}},
      {"Ctrl-Z at the very end", RegularFile(1, 1) + "\x1A", 0, {}},
      {"NUL byte",
       kHeader + "14\r\n1\r\n" + std::string("A\0B\r\n@\r\n", 8),
       0,
       {"5: warning: a NUL byte is dropped when the line is read"}},
      // As long as a line with a CR LF: the two bytes behind its text are looked at.
      {"NUL byte before a lone CR",
       kHeader + "14\r\n1\r\n" + std::string("AB\0\r@\r\n", 7),
       0,
       {"5: warning: a NUL byte is dropped when the line is read"}},
      {"escape character",
       kHeader + "14\r\n1\r\n\x1B[2J\r\n@\r\n",
       0,
       {"5: warning: an escape character (0x1B) is shown as the glyph"}},
      {"bell",
       kHeader + "14\r\n1\r\nding\x07\r\n@\r\n",
       0,
       {"5: warning: a bell character (0x07) sounds a tone"}},
      {"empty verse",
       kHeader + "14\r\n2\r\nA\r\n@\r\n@\r\n",
       0,
       {"7: warning: verse 2 is empty: pellix2 shows nothing for it"}},
      {"verse of blank lines",
       kHeader + "14\r\n2\r\n\r\n  \r\n@\r\nB\r\n@\r\n",
       0,
       {"7: warning: verse 1 is empty: pellix2 shows nothing for it"}},
      {"wide line",
       kHeader + "14\r\n1\r\n" + std::string(81, 'w') + "\r\n@\r\n",
       0,
       {"5: warning: the line is 81 characters wide"}},
      {"wide characters take two cells each",
       kHeader + "14\r\n1\r\n" + kChinese44 + "\r\n@\r\n",
       0,
       {"5: warning: the line is 88 characters wide"}},
      {"line beyond what a string holds",
       kHeader + "14\r\n1\r\n" + std::string(32770, 'w') + "\r\n@\r\n",
       0,
       {"5: warning: the line is 32770 bytes long: only the first 32767 are read, the other 3 "
        "are never shown",
        "5: warning: the line is 32770 characters wide"}},
      {"verse appended with echo after an @ without its line end",
       kHeader + "14\r\n1\r\nA\r\n@new verse\n@\n",
       0,
       {"6: warning: the \"@\" line that ends verse 1 goes on with \"new verse\" and the lines "
        "joined to it by line feeds alone: what follows an \"@\" on its line is never shown"}},
      {"text behind the @",
       kHeader + "14\r\n1\r\nA\r\n@ end\r\n",
       0,
       {"6: warning: the \"@\" line that ends verse 1 goes on with \" end\": what follows"}},
      {"blanks behind the @", kHeader + "14\r\n1\r\nA\r\n@  \r\n", 0, {}},
      {"line feed alone after the count",
       kHeader + "14\r\n1\nA\r\n@\r\n",
       0,
       {"4: warning: a line feed alone does not end a line: lines 4 to 5 are read as one line",
        "6: warning: verse 1 is empty"}},
      {"line feed alone after the colour",
       kHeader + "14\nyellow\r\n1\r\nA\r\n@\r\n",
       0,
       {"3: warning: a line feed alone does not end a line: lines 3 to 4 are read as one line"}},
      {"80 characters fit", kHeader + "14\r\n1\r\n" + std::string(80, 'w') + "\r\n@\r\n", 0, {}},
      {"UTF-8 and code page 437",
       kHeader + "14\r\n2\r\nJos\xC3\xA9\r\n@\r\nJos\x82\r\n@\r\n",
       0,
       {"7: warning: UTF-8 and code page 437 are mixed: line 5 has UTF-8 characters"}},
      {"cls in lower case",
       "PELLIX VERSE FILE 1.0\r\ncls\r\n14\r\n1\r\nA\r\n@\r\n",
       0,
       {"2: warning: line 2 \"cls\" does not clear the screen"}},
      {"@ after a blank",
       kHeader + "14\r\n1\r\nA\r\n @\r\nB\r\n@\r\n",
       0,
       {"6: warning: the \"@\" comes after blanks, so this line does not end a verse"}},
      {"line feed inside a verse",
       kHeader + "14\r\n1\r\nA\nB\r\n@\r\n",
       0,
       {"5: warning: a line feed alone does not end a line: lines 5 to 6 are read as one line"}},
  };
  // Every case overwrites the same PELLTEXT.DAT, so nothing from one case is left for the next.
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write("PELLTEXT.DAT", c.file);
    // Without a path argument check reads PELLTEXT.DAT in the current folder.
    const testing::PelltextRun run = RunPelltext({"check"});
    EXPECT_EQ(run.status, c.status);
    // Problems about the file go to standard output; standard error stays empty even when the
    // status is 1.
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = Lines(run.out);
    // One line per expected problem plus the summary line. This is an ASSERT, so a wrong count
    // ends the whole test, not just this case.
    ASSERT_EQ(lines.size(), c.problems.size() + 1) << run.out;
    for (std::size_t k = 0; k < c.problems.size(); ++k) {
      // A prefix match, because the expected problem is cut short: "PELLTEXT.DAT:" + "1: error:
      // ..." pins "PELLTEXT.DAT:1: error: ..." and leaves the rest of the line free.
      EXPECT_TRUE(lines[k].starts_with("PELLTEXT.DAT:" + c.problems[k])) << lines[k];
    }
    // The summary has a blank after the file name's colon, where a problem line has a line number,
    // so the two kinds cannot be confused.
    EXPECT_TRUE(lines.back().starts_with("PELLTEXT.DAT: ")) << lines.back();
    // " error" matches both "1 error" and "2 errors"; a clean file must say ": no errors".
    EXPECT_NE(lines.back().find(c.status == 0 ? ": no errors" : " error"), std::string::npos)
        << lines.back();
  }
}

TEST_F(CheckTest, SummaryNamesVersesCountColourAndSwitch) {
  struct Case {
    std::string file;
    std::string summary;
  };
  // The summary names the verses found, the count, the colour with its name, and CLS or NOCLS.
  // With the header alone (the last case), count and colour are left out and 0 verses are found.
  for (const Case& c : {
           Case{RegularFile(2, 2),
                "PELLTEXT.DAT: 2 verses found, count 2, colour 14 (yellow), "
                "NOCLS: no errors, no warnings"},
           Case{"PELLIX VERSE FILE 1.0\r\nCLS\r\n28\r\n1\r\nA\r\n@\r\n",
                "PELLTEXT.DAT: 1 verse found, count 1, colour 28 (blinking light red), CLS: no "
                "errors, no warnings"},
           Case{RegularFile(3, 1),
                "PELLTEXT.DAT: 1 verse found, count 3, colour 14 (yellow), "
                "NOCLS: 1 error, no warnings"},
           Case{kHeader, "PELLTEXT.DAT: 0 verses found, NOCLS: 1 error, no warnings"},
       }) {
    folder.Write("PELLTEXT.DAT", c.file);
    const testing::PelltextRun run = RunPelltext({"check"});
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_FALSE(lines.empty());
    // Only the last line is compared, so problem lines printed above it do not matter here.
    EXPECT_EQ(lines.back(), c.summary);
  }
}

TEST_F(CheckTest, PathIsTheFileOrItsFolderFoundIgnoringCase) {
  // A folder holding the default name in lower case, a file with another name and a blank in it,
  // and a folder with no verse file.
  folder.Write("verses/pelltext.dat", RegularFile(1, 1));
  folder.Write("other/my verses.txt", RegularFile(1, 1));
  folder.MakeDirectory("empty");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;
  };
  // The summary that follows the path for each one-verse file; the path printed is the file's name
  // as it is on disk.
  const std::string summary =
      ": 1 verse found, count 1, colour 14 (yellow), NOCLS: no errors, no warnings\n";
  for (const Case& c : {
           // A folder argument, with or without a trailing slash, is joined with the verse file
           // found in it, here the lower-case pelltext.dat.
           Case{{"check", "verses"}, 0, "verses/pelltext.dat" + summary, ""},
           Case{{"check", "verses/"}, 0, "verses/pelltext.dat" + summary, ""},
           Case{{"check", "other/my verses.txt"}, 0, "other/my verses.txt" + summary, ""},
           // The folder and the file as the daily program finds them: ignoring case.
           Case{{"check", "VERSES"}, 0, "verses/pelltext.dat" + summary, ""},
           Case{{"check", "Verses/PELLTEXT.DAT"}, 0, "verses/pelltext.dat" + summary, ""},
           Case{{"check", "OTHER/My Verses.TXT"}, 0, "other/my verses.txt" + summary, ""},
           Case{{"check", "OTHER/missing"}, 2, "", "pelltext: other/missing: File not found\n"},
           Case{{"check", "empty"}, 2, "", "pelltext: empty/PELLTEXT.DAT: File not found\n"},
           Case{{"check", "missing"}, 2, "", "pelltext: missing: File not found\n"},
           Case{{"check"}, 2, "", "pelltext: PELLTEXT.DAT: File not found\n"},
       }) {
    SCOPED_TRACE(c.arguments.back());
    const testing::PelltextRun run = RunPelltext(c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

TEST_F(CheckTest, FileThatCannotBeReadIsStatusTwo) {
  // A folder named PELLTEXT.DAT is found as the verse file but cannot be read as one, which gives
  // status 2 like a missing file.
  folder.MakeDirectory("dir/PELLTEXT.DAT");
  const testing::PelltextRun run = RunPelltext({"check", "dir"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "pelltext: dir/PELLTEXT.DAT: not a regular file\n");
}

// check and add agree with pellix2 about the folder: one pellix2 cannot be given by name is
// told, with what works instead.
TEST_F(CheckTest, FolderNamesPellix2CannotBeGiven) {
  // A written full name past 128 characters.
  std::string longName = "abcdefgh";
  // 8 characters plus 14 times 9 gives 134, past the 128 the comment above names.
  for (int k = 0; k < 14; ++k) longName += "/abcdefgh";
  struct Case {
    std::string folder;
    // The reason pellix2 gives; an empty reason means no warning is expected.
    std::string trouble;  // empty: pellix2 can be given the folder
  };
  // "Twin" is made beside "TWIN", so two folders differ only in case, and the expected reason
  // names the TWIN folder under the canonical temporary path.
  for (const Case& c :
       {Case{"ok", ""}, Case{"a.b.c", "Bad file name"}, Case{longName, "Bad file name"},
        Case{"Twin", "the name leads to " + std::filesystem::canonical(folder.path()).string() +
                         "/TWIN"}}) {
    SCOPED_TRACE(c.folder);
    folder.MakeDirectory(c.folder);
    // TWIN is made before every run, so it is there in each case, not only in Twin's.
    folder.MakeDirectory("TWIN");
    // The same warning text is expected from add and from check, with a cd command that reuses the
    // folder name as it was given.
    const std::string warning =
        c.trouble.empty()
            ? std::string()
            : c.folder + ": warning: pellix2 cannot be given this folder by name (" + c.trouble +
                  "); run it from inside the folder: cd " + c.folder + " && pellix2\n";
    // add reads the verse from standard input and creates the file; its warning comes after the
    // line that reports the new verse.
    testing::PelltextRun run = RunPelltext({"add", c.folder}, "Jesus wept.\n");
    EXPECT_EQ(run.out, c.folder + "/PELLTEXT.DAT: created; verse 1 added, 1 line\n" + warning);
    // check prints the folder warning before the summary line, in the reverse of add's order.
    run = RunPelltext({"check", c.folder});
    EXPECT_EQ(run.out, warning + c.folder +
                           "/PELLTEXT.DAT: 1 verse found, count 1, colour 14 (yellow), NOCLS: no "
                           "errors, no warnings\n");
  }
}

// Temporary files a killed pelltext left: check tells of them, the next fix removes them.
TEST_F(CheckTest, LeftoversOfAKilledRunAreToldAndThenRemoved) {
  folder.Write("PELLTEXT.DAT", RegularFile(1, 1));
  // The first name is reported as a leftover and removed by fix; the second starts with the same
  // prefix but is neither reported nor removed.
  folder.Write(".pelltext-abcdefABC123", "half a file");
  folder.Write(".pelltext-notours", "kept");
  // The leftover is named by its canonical full path, while the summary keeps the relative
  // PELLTEXT.DAT.
  const std::string real = std::filesystem::canonical(folder.path()).string();
  testing::PelltextRun run = RunPelltext({"check"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, real +
                         "/.pelltext-abcdefABC123: warning: a temporary file of a pelltext that "
                         "was stopped; the next fix or add in this folder removes it\n"
                         "PELLTEXT.DAT: 1 verse found, count 1, colour 14 (yellow), NOCLS: no "
                         "errors, no warnings\n");
  // fix on the one-verse file has no repair to make, yet the run still removes the leftover.
  run = RunPelltext({"fix"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / ".pelltext-abcdefABC123"));
  EXPECT_TRUE(std::filesystem::exists(folder.path() / ".pelltext-notours"));
}

}  // namespace
}  // namespace pellix::author
