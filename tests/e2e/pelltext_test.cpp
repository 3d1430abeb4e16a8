// The built pelltext as an author uses it: verses added through a shell pipeline, the file
// checked, and the daily program showing the new verse on a terminal; list on a terminal cut to
// its width, with no control byte of the file reaching the terminal.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/pty_harness.h"
#include "tests/support/temp_dir.h"

namespace pellix {
namespace {

using testing::ExpectSameMode;
using testing::PtyOptions;
using testing::PtyRun;

const std::string kPelltext = PELLTEXT_PROGRAM;
const std::string kPellix2 = PELLIX2_PROGRAM;
const std::string kFaketime = "/usr/bin/faketime";

struct ShellRun {
  int status = -1;
  std::string out;
};

// A command line run by the shell, as a user types it; standard error joins standard output.
ShellRun Shell(const std::string& command) {
  ShellRun run;
  std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, count);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

TEST(PelltextEndToEnd, AuthorsRoundTripAddCheckAndTheDailyVerse) {
  testing::TempDir folder;
  const std::string dir = Quoted(folder.path().string());
  const std::string tool = Quoted(kPelltext);
  ShellRun run = Shell("printf 'Jesus wept.\\n' | " + tool + " add --ref 'John 11:35' " + dir);
  ASSERT_EQ(run.status, 0) << run.out;
  run = Shell("echo 'Rejoice in the Lord alway: and again I say, Rejoice.' | " + tool +
              " add -r 'Philippians 4:4' " + dir);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, folder.path().string() + "/PELLTEXT.DAT: verse 2 added, 1 line\n");

  run = Shell(tool + " check " + dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, folder.path().string() +
                         "/PELLTEXT.DAT: 2 verses found, count 2, colour 14 (yellow), NOCLS: no "
                         "errors, no warnings\n");

  // Which verse noon chooses, as pelltext tells it, is the one the daily program shows.
  run = Shell(tool + " show --at 12:00 " + dir);
  ASSERT_EQ(run.status, 0) << run.out;
  const std::size_t firstEnd = run.out.find('\n');
  const std::string verseLine =
      run.out.substr(firstEnd + 1, run.out.find('\n', firstEnd + 1) - firstEnd - 1);
  EXPECT_TRUE(run.out.starts_with("verse ")) << run.out;
  EXPECT_TRUE(run.out.find(" of 2\n") != std::string::npos) << run.out;

  PtyRun daily(kFaketime, {"-f", "2026-12-12 12:00:00", kPellix2, folder.path().string()});
  ASSERT_TRUE(daily.WaitForExit()) << daily.ScreenText();
  EXPECT_EQ(daily.exitStatus(), 0);
  EXPECT_TRUE(daily.RowText(0).starts_with("PELLIX2 1.0")) << daily.ScreenText();
  EXPECT_EQ(daily.RowText(4), verseLine) << daily.ScreenText();
  ExpectSameMode(daily.modeBefore(), daily.ModeNow());
}

TEST(PelltextEndToEnd, ListOnATerminalIsCutToItsWidthAndShowsControlsAsGlyphs) {
  testing::TempDir folder;
  folder.Write("PELLTEXT.DAT",
               "PELLIX VERSE FILE 1.0\r\nNOCLS\r\n14\r\n2\r\n"
               "In the beginning God created the heaven and the earth.\r\n@\r\n"
               "\x1B[2J\x1B]0;owned\x07 gone\r\n@\r\n");
  PtyOptions options;
  options.columns = 30;
  options.screenLines = {"kept"};
  options.cursorRow = 1;
  PtyRun run(kPelltext, {"list", folder.path().string()}, options);
  ASSERT_TRUE(run.WaitForExit()) << run.ScreenText();
  EXPECT_EQ(run.exitStatus(), 0);
  EXPECT_EQ(run.RowText(0), "kept");
  EXPECT_EQ(run.RowText(1), "1  In the beginning God create");
  EXPECT_EQ(run.RowText(2), "2  \xE2\x86\x90[2J\xE2\x86\x90]0;owned\xE2\x80\xA2 gone");
  EXPECT_EQ(run.bells(), 0);
  ExpectSameMode(run.modeBefore(), run.ModeNow());
}

TEST(PelltextEndToEnd, ShowOnATerminalLaysOutTheVerseAsTheDailyScreenDoes) {
  testing::TempDir folder;
  folder.Write("PELLTEXT.DAT",
               "PELLIX VERSE FILE 1.0\r\nNOCLS\r\n14\r\n1\r\na\tb\nc\x1B[31m\r\n@\r\n");
  PtyRun run(kPelltext, {"show", "1", folder.path().string()});
  ASSERT_TRUE(run.WaitForExit()) << run.ScreenText();
  EXPECT_EQ(run.exitStatus(), 0);
  EXPECT_EQ(run.RowText(0), "a       b");
  EXPECT_EQ(run.RowText(1), "c\xE2\x86\x90[31m");
  EXPECT_EQ(run.Cell(1, 1).foreground, -1);
}

TEST(PelltextEndToEnd, HelpAndCompletionKnowEveryCommand) {
  const ShellRun help = Shell(Quoted(kPelltext) + " --help");
  EXPECT_EQ(help.status, 0);
  for (const char* command : {"check", "fix", "add", "list", "show"}) {
    EXPECT_NE(help.out.find(std::string("  ") + command + " "), std::string::npos) << command;
  }
  const ShellRun completion = Shell("bash -c 'source " PELLIX_SOURCE_DIR
                                    "/completion/pelltext; COMP_WORDS=(pelltext fix --d); "
                                    "COMP_CWORD=2; _pelltext; echo ${COMPREPLY[*]}'");
  EXPECT_EQ(completion.out, "--dry-run\n");
}

}  // namespace
}  // namespace pellix
