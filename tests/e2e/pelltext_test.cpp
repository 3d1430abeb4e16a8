// The built pelltext as an author uses it: verses added through a shell pipeline, the file
// checked, and the daily program showing the new verse on a terminal; list on a terminal cut to
// its width, with no control byte of the file reaching the terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pty_harness.h"
#include "tests/support/sanitizers.h"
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

// ============================================================================================
// The writer tried as users and attackers try it: racing writers and editors, signals, limits,
// a stranger's links, attributes.
// ============================================================================================

// A regular verse file; each verse's line `padding` blanks longer than "Verse N".
std::string VerseFile(int verses, std::size_t padding = 0) {
  std::string file = "PELLIX VERSE FILE 1.0\r\nNOCLS\r\n14\r\n" + std::to_string(verses) + "\r\n";
  const std::string blanks(padding, ' ');
  for (int k = 1; k <= verses; ++k) file += "Verse " + std::to_string(k) + blanks + "\r\n@\r\n";
  return file;
}

// Verses ended by "@" in a file, and whether its count line says as many.
std::size_t VersesIn(const std::string& bytes) {
  std::size_t verses = 0;
  for (std::size_t at = bytes.find("\r\n@\r\n"); at != std::string::npos;
       at = bytes.find("\r\n@\r\n", at + 1)) {
    ++verses;
  }
  return verses;
}

bool CountAgrees(const std::string& bytes) {
  const std::size_t verses = VersesIn(bytes);
  return bytes.find("\r\n14\r\n" + std::to_string(verses) + "\r\n") != std::string::npos;
}

std::vector<std::string> Temporaries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".pelltext-")) names.push_back(name);
  }
  return names;
}

TEST(PelltextWriter, WritersAtOnceLoseNoVerse) {
  testing::TempDir folder;
  folder.Write("PELLTEXT.DAT", VerseFile(1));
  const std::string tool = Quoted(kPelltext);
  const std::string dir = Quoted(folder.path().string());
  constexpr int kWriters = 3;
  constexpr int kRounds = 6;
  std::string script;
  for (int writer = 0; writer < kWriters; ++writer) {
    script += "(for r in $(seq " + std::to_string(kRounds) + "); do echo \"writer " +
              std::to_string(writer) + " round $r\" | " + tool + " add " + dir +
              " || echo FAILED; done) & ";
  }
  const ShellRun run = Shell(script + "wait");
  EXPECT_EQ(run.out.find("FAILED"), std::string::npos) << run.out;
  const std::string after = testing::ReadFile(folder.path() / "PELLTEXT.DAT");
  EXPECT_EQ(VersesIn(after), 1u + kWriters * kRounds);
  EXPECT_TRUE(CountAgrees(after));
  // Every addition told is there, under the number told.
  for (int writer = 0; writer < kWriters; ++writer) {
    for (int round = 1; round <= kRounds; ++round) {
      const std::string verse =
          "writer " + std::to_string(writer) + " round " + std::to_string(round) + "\r\n@\r\n";
      EXPECT_NE(after.find(verse), std::string::npos) << verse;
    }
  }
  for (std::size_t verse = 2; verse <= 1 + kWriters * kRounds; ++verse) {
    EXPECT_NE(run.out.find("verse " + std::to_string(verse) + " added"), std::string::npos)
        << verse;
  }
  EXPECT_TRUE(Temporaries(folder.path()).empty());
}

// Verses ended by "@", whatever the line ends.
std::size_t VersesAnyEnds(std::string bytes) {
  std::erase(bytes, '\r');
  std::size_t verses = 0;
  for (std::size_t at = bytes.find("\n@\n"); at != std::string::npos;
       at = bytes.find("\n@\n", at + 1)) {
    ++verses;
  }
  return verses;
}

// An editor saving while add and fix run, in place (the file cut, then written in pieces) or by
// renaming a new file over it: what the editor saved is never lost or cut, and the backup is
// whole.
TEST(PelltextWriter, AnEditorSavingMeanwhileIsNeverLost) {
  testing::TempDir folder;
  const std::filesystem::path file = folder.path() / "PELLTEXT.DAT";
  std::string older = VerseFile(30000);
  std::erase(older, '\r');  // line feeds alone: fix has work to do
  const std::string saved = VerseFile(30100);
  const std::string tool = Quoted(kPelltext);
  const std::string dir = Quoted(folder.path().string());
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE(round);
    folder.Write("PELLTEXT.DAT", older);
    ::usleep(250000);  // still long enough to be read at once
    std::thread writer([&] {
      const std::string command =
          round % 2 == 0 ? "echo 'added' | " + tool + " add " + dir : tool + " fix " + dir;
      Shell("sleep 0.0" + std::to_string((round * 3) % 8) + "; " + command);
    });
    ::usleep(static_cast<useconds_t>(15000 * (round % 8)));
    if (round % 4 < 2) {
      // Cut, then written in pieces: each piece a write of its own, a moment apart.
      std::FILE* out = std::fopen(file.c_str(), "r+");
      ASSERT_NE(out, nullptr);
      ASSERT_EQ(::ftruncate(::fileno(out), 0), 0);
      for (std::size_t at = 0; at < saved.size(); at += 8192) {
        const std::string piece = saved.substr(at, 8192);
        std::fwrite(piece.data(), 1, piece.size(), out);
        std::fflush(out);
        ::usleep(1000);
      }
      std::fclose(out);
    } else {
      folder.Write("editor.tmp", saved);
      std::filesystem::rename(folder.path() / "editor.tmp", file);
    }
    writer.join();
    const std::string after = testing::ReadFile(file);
    EXPECT_GE(VersesIn(after), 30100u);
    EXPECT_NE(after.find("\r\nVerse 30100\r\n@\r\n"), std::string::npos);
    EXPECT_TRUE(CountAgrees(after));
    if (std::filesystem::exists(folder.path() / "PELLTEXT.BAK")) {
      EXPECT_GE(VersesAnyEnds(testing::ReadFile(folder.path() / "PELLTEXT.BAK")), 30000u);
    }
    std::filesystem::remove(folder.path() / "PELLTEXT.BAK");
  }
  EXPECT_TRUE(Temporaries(folder.path()).empty());
}

// A stop signal at any moment of a change ends it with the old or the new file whole and no
// temporary file; after SIGKILL, the next add removes what the killed one left.
TEST(PelltextWriter, SignalsAtAnyMomentLeaveAWholeFile) {
  testing::TempDir folder;
  const std::filesystem::path file = folder.path() / "PELLTEXT.DAT";
  const std::string before = VerseFile(5000, 1000);
  const std::string tool = Quoted(kPelltext);
  const std::string dir = Quoted(folder.path().string());
  const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGKILL};
  for (int round = 0; round < 15; ++round) {
    const int signal = kSignals[round % 5];
    SCOPED_TRACE(std::to_string(round) + " signal " + std::to_string(signal));
    folder.Write("PELLTEXT.DAT", before);
    const ShellRun run = Shell("(echo 'late' | " + tool + " add " + dir + ") & sleep 0." +
                               std::to_string(1 + round % 7) + "; kill -" + std::to_string(signal) +
                               " $! 2>/dev/null; wait $!; echo status $?");
    const std::string after = testing::ReadFile(file);
    EXPECT_TRUE(after == before || VersesIn(after) == 5001u) << run.out;
    EXPECT_TRUE(CountAgrees(after));
    if (signal != SIGKILL) {
      EXPECT_TRUE(Temporaries(folder.path()).empty()) << run.out;
      const bool changed = after != before;
      // Said which: the old file, status 2, or the new one, status 0.
      if (run.out.find("interrupted") != std::string::npos) {
        EXPECT_NE(run.out.find(changed ? "status 0" : "status 2"), std::string::npos) << run.out;
      }
    }
  }
  const ShellRun next = Shell("echo 'next' | " + tool + " add " + dir);
  EXPECT_EQ(next.status, 0) << next.out << testing::ReadFile(file).size();
  EXPECT_TRUE(Temporaries(folder.path()).empty());
}

// A file-size limit refuses the change and says so; a command that writes no file is not
// touched by it.
TEST(PelltextWriter, AFileSizeLimitRefusesTheChangeOnly) {
  testing::TempDir folder;
  const std::string before = VerseFile(200);
  folder.Write("PELLTEXT.DAT", before);
  const std::string tool = Quoted(kPelltext);
  const std::string dir = Quoted(folder.path().string());
  ShellRun run = Shell("echo 'more' | prlimit --fsize=1000 " + tool + " add " + dir);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "pelltext: " + folder.path().string() +
                         "/PELLTEXT.DAT: cannot write the new file: File too large; nothing was "
                         "changed\n");
  EXPECT_EQ(testing::ReadFile(folder.path() / "PELLTEXT.DAT"), before);
  EXPECT_TRUE(Temporaries(folder.path()).empty());
  run = Shell("prlimit --fsize=100 " + tool + " check " + dir + " >/dev/null");
  EXPECT_EQ(run.status, 0) << run.out;
}

TEST(PelltextWriter, EndlessStandardInputIsRefused) {
  testing::TempDir folder;
  // The address-space limit catches reading without end; the sanitizers' shadow memory fits
  // none, and there the refusal alone is checked.
  const std::string limit = testing::kUnderSanitizers ? "" : "prlimit --as=200000000 ";
  const ShellRun run =
      Shell("yes | " + limit + Quoted(kPelltext) + " add " + Quoted(folder.path().string()));
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.out.find("more than 1 MiB"), std::string::npos) << run.out;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "PELLTEXT.DAT"));
}

// Each rename failing in turn, in the host itself: the new file (nothing changed), then the
// backup (the file changed, the old backup kept and named).
TEST(PelltextWriter, RenamesFailingOneByOne) {
  testing::TempDir folder;
  const std::string before = VerseFile(2);
  const std::string tool = Quoted(kPelltext);
  const std::string dir = Quoted(folder.path().string());
  for (int failing = 1; failing <= 2; ++failing) {
    SCOPED_TRACE(failing);
    folder.Write("PELLTEXT.DAT", before);
    folder.Write("PELLTEXT.BAK", "old backup\r\n");
    const ShellRun run = Shell(
        // The leak checker of a sanitizer build cannot work under a tracer.
        "echo 'more' | ASAN_OPTIONS=detect_leaks=0 strace -qq -o /dev/null "
        "-e trace=renameat,renameat2 "
        "-e inject=renameat,renameat2:error=EXDEV:when=" +
        std::to_string(failing) + " " + tool + " add " + dir);
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_EQ(testing::ReadFile(folder.path() / "PELLTEXT.BAK"), "old backup\r\n");
    const std::string after = testing::ReadFile(folder.path() / "PELLTEXT.DAT");
    if (failing == 1) {
      EXPECT_EQ(after, before);
      EXPECT_NE(run.out.find("cannot put the new file in place"), std::string::npos) << run.out;
      EXPECT_NE(run.out.find("nothing was changed"), std::string::npos) << run.out;
    } else {
      EXPECT_EQ(VersesIn(after), 3u);
      EXPECT_NE(run.out.find("PELLTEXT.BAK still holds the file as it was before"),
                std::string::npos)
          << run.out;
    }
    EXPECT_TRUE(Temporaries(folder.path()).empty());
  }
}

// Extended attributes and a POSIX ACL (a partner's write access) survive add and fix.
TEST(PelltextWriter, AttributesAndAnAclSurvive) {
  testing::TempDir folder;
  folder.Write("PELLTEXT.DAT", VerseFile(2) + "not ended\r\n");
  const std::string file = Quoted((folder.path() / "PELLTEXT.DAT").string());
  const ShellRun set =
      Shell("setfattr -n user.origin -v church " + file + " && setfacl -m u:nobody:rw " + file);
  if (set.status != 0) GTEST_SKIP() << "no extended attributes here: " << set.out;
  const std::string tool = Quoted(kPelltext);
  const std::string dir = Quoted(folder.path().string());
  for (const std::string& command :
       {"echo 'more' | " + tool + " add " + dir, tool + " fix " + dir}) {
    SCOPED_TRACE(command);
    const ShellRun run = Shell(command);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(Shell("getfattr --absolute-names --only-values -n user.origin " + file).out,
              "church");
    EXPECT_NE(Shell("getfacl -p " + file).out.find("user:nobody:rw-"), std::string::npos);
  }
}

// Run by root in a folder of another user's, pelltext can do nothing there that user could
// not: a link to a file of root's is refused, and what it makes is that user's.
TEST(PelltextWriter, RootWorksWithTheFolderOwnersRights) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  testing::TempDir folder;
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  folder.MakeDirectory("root-only");
  ASSERT_EQ(::chmod((folder.path() / "root-only").c_str(), 0700), 0);
  const std::filesystem::path secret = folder.Write("root-only/secret", VerseFile(1));
  folder.MakeDirectory("nobody");
  const std::filesystem::path theirs = folder.path() / "nobody";
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  std::filesystem::create_symlink(secret, theirs / "PELLTEXT.DAT");
  const std::string tool = Quoted(kPelltext);
  ShellRun run = Shell("echo 'planted' | " + tool + " add " + Quoted(theirs.string()));
  EXPECT_EQ(run.status, 2) << run.out;
  EXPECT_NE(run.out.find("nothing was changed"), std::string::npos) << run.out;
  EXPECT_EQ(testing::ReadFile(secret), VerseFile(1));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "root-only" / "secret.BAK"));

  std::filesystem::remove(theirs / "PELLTEXT.DAT");
  run = Shell("echo 'theirs' | " + tool + " add " + Quoted(theirs.string()));
  EXPECT_EQ(run.status, 0) << run.out;
  struct stat status {};
  ASSERT_EQ(::stat((theirs / "PELLTEXT.DAT").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 65534u);
}

// How a run of pelltext ended: its status, its standard output and the most memory it held.
struct Measured {
  int status = -1;
  std::string out;
  long peakKb = 0;
};

// Runs pelltext with its address space limited to `limitBytes`, its standard output to a file.
Measured RunLimited(const std::vector<std::string>& arguments, rlim_t limitBytes,
                    const std::filesystem::path& outPath, const std::string& inPath) {
  std::vector<std::string> argv = {kPelltext};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  pointers.reserve(argv.size() + 1);
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    const int in = ::open(inPath.c_str(), O_RDONLY);
    ::dup2(in, 0);
    const rlimit limit{limitBytes, limitBytes};
    ::setrlimit(RLIMIT_AS, &limit);
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
  Measured measured;
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  measured.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  measured.peakKb = usage.ru_maxrss;
  std::ifstream in(outPath, std::ios::binary);
  measured.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return measured;
}

// A 200 MB file is checked, listed, shown, fixed and added to in a few megabytes: the file is
// read a block at a time, never held whole, and only the verse being read is held.
TEST(PelltextWriter, ALargeFileUnderAMemoryCeiling) {
  PELLIX_SKIP_UNDER_SANITIZERS();
  testing::TempDir folder;
  constexpr int kVerses = 30000;
  constexpr int kLines = 68;
  const std::string xs(97, 'x');
  {
    std::ofstream out(folder.path() / "PELLTEXT.DAT", std::ios::binary);
    out << "PELLIX VERSE FILE 1.0\r\nNOCLS\r\n14\r\n1\r\n";
    for (int k = 0; k < kVerses; ++k) {
      for (int line = 0; line < kLines; ++line) out << xs << "\r\n";
      out << "@\r\n";
    }
  }
  ASSERT_GT(std::filesystem::file_size(folder.path() / "PELLTEXT.DAT"), 200000000u);
  const std::string dir = folder.path().string();
  const std::filesystem::path out = folder.path() / "out";
  const std::filesystem::path verse = folder.path() / "verse";
  std::ofstream(verse) << "Jesus wept.\n";
  // Far less than the file: a copy of it could not be made.
  constexpr rlim_t kAddressSpace = rlim_t{100} * 1000 * 1000;
  constexpr long kMostKb = 16L * 1024;
  std::string verseShown;
  for (int line = 0; line < kLines; ++line) verseShown += xs + "\n";
  const std::string shown = dir + "/PELLTEXT.DAT";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string ending;
  };
  const Case cases[] = {
      {{"check", dir},
       0,
       "30000 verses found, count 1, colour 14 (yellow), NOCLS: no errors, 2040001 warnings\n"},
      {{"list", dir}, 0, "30000  " + xs + "\n"},
      {{"show", "29999", dir}, 0, verseShown},
      {{"show", "--at", "07:30", dir}, 0, "verse 1 of 1\n" + verseShown},
      {{"fix", dir}, 0, "the old file is kept as " + dir + "/PELLTEXT.BAK\n"},
      {{"add", dir}, 0, "verse 30001 added, 1 line\n"},
      {{"show", "30001", dir}, 0, "Jesus wept.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments[1]);
    const Measured run = RunLimited(c.arguments, kAddressSpace, out, verse.string());
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(run.out.ends_with(c.ending))
        << run.out.substr(run.out.size() - std::min<std::size_t>(run.out.size(), 300));
    EXPECT_LT(run.peakKb, kMostKb);
  }
  // The backup is the file as fixed; the new verse and its "@" line follow it.
  const std::uintmax_t size = std::filesystem::file_size(folder.path() / "PELLTEXT.DAT");
  EXPECT_EQ(size, std::filesystem::file_size(folder.path() / "PELLTEXT.BAK") +
                      std::string("Jesus wept.\r\n@\r\n").size());
}

}  // namespace
}  // namespace pellix
