// The built programs where the host misbehaves: a reader that stops early, a full disk, too few
// descriptors, a line of a hundred megabytes, ending signals, terminals of odd sizes. Each run
// ends with the status it calls for, and the terminal is left in the mode it was in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
using testing::PtyOptions;
using testing::PtyRun;

const std::string kPellix2 = PELLIX2_PROGRAM;
const std::string kPellscan = PELLSCAN_PROGRAM;

std::string VerseFile(int verses, int linesPerVerse) {
  std::string file = "PELLIX VERSE FILE 1.0\r\nNOCLS\r\n14\r\n" + std::to_string(verses) + "\r\n";
  for (int verse = 1; verse <= verses; ++verse) {
    for (int line = 1; line <= linesPerVerse; ++line) {
      file += "Verse " + std::to_string(verse) + " line " + std::to_string(line) +
              " and some more words to fill it up\r\n";
    }
    file += "@\r\n";
  }
  return file;
}

struct Ended {
  int status = -1;  // exit status, -1 when ended by a signal
  std::string errorOutput;
  long maxResidentKb = 0;
};

// Runs a program without a terminal (a session of its own), in a folder, with standard output
// given and standard error collected; `prepare` runs in the child just before the program.
Ended RunDetached(const std::string& program, const std::string& folder, int standardOutput,
                  const std::vector<std::string>& arguments = {}, void (*prepare)() = nullptr) {
  int errorPipe[2];
  EXPECT_EQ(::pipe(errorPipe), 0);
  std::vector<std::string> argumentCopy{program};
  argumentCopy.insert(argumentCopy.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : argumentCopy) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    testing::DefaultSignalsForChild();
    const int nothing = ::open("/dev/null", O_RDONLY);
    ::dup2(nothing, 0);
    ::dup2(standardOutput, 1);
    ::dup2(errorPipe[1], 2);
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    if (prepare != nullptr) prepare();
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(errorPipe[1]);
  Ended ended;
  char buffer[512];
  for (ssize_t got; (got = ::read(errorPipe[0], buffer, sizeof buffer)) > 0;) {
    ended.errorOutput.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(errorPipe[0]);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ended.maxResidentKb = usage.ru_maxrss;
  return ended;
}

class SafetyTest : public ::testing::Test {
 protected:
  testing::TempDir folder;
};

// The daily program needs its terminal for the colours; its standard output goes elsewhere.
PtyOptions OutputTo(const std::string& path) {
  PtyOptions options;
  options.standardOutputFile = path;
  return options;
}

// A reader that stops after 20 bytes (pellix2 | head -c 20) of a verse of a megabyte: the run
// still ends with success.
TEST_F(SafetyTest, ClosedPipeIsNoFailure) {
  folder.Write("PELLTEXT.DAT", VerseFile(1, 20000));
  const std::string pipePath = (folder.path() / "pipe").string();
  ASSERT_EQ(::mkfifo(pipePath.c_str(), 0600), 0);
  const int reader = ::open(pipePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  PtyRun run(kPellix2, {folder.path().string()}, OutputTo(pipePath));
  std::string head;
  for (int tries = 0; head.size() < 20 && tries < 1000; ++tries) {
    char buffer[20];
    const ssize_t got = ::read(reader, buffer, 20 - head.size());
    if (got > 0) head.append(buffer, static_cast<std::size_t>(got));
    if (got <= 0) run.StillRunningAfter(10);
  }
  ::close(reader);
  EXPECT_EQ(head, "PELLIX2 1.0 [OS/2] -");
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.exitStatus(), 0);
  ExpectSameMode(run.modeBefore(), run.ModeNow());
}

TEST_F(SafetyTest, FullDiskTurnsSuccessIntoStatusOne) {
  folder.Write("PELLTEXT.DAT", VerseFile(3, 2));
  PtyRun run(kPellix2, {folder.path().string()}, OutputTo("/dev/full"));
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.exitStatus(), 1);
  // Standard error is the terminal.
  EXPECT_TRUE(run.WaitForText("write error: No space left on device"));
  ExpectSameMode(run.modeBefore(), run.ModeNow());

  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  Ended ended = RunDetached(kPellscan, folder.path().string(), full);
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.errorOutput, "write error: No space left on device\n");
  // A run that ends with the report keeps its own status.
  std::filesystem::remove(folder.path() / "PELLTEXT.DAT");
  ended = RunDetached(kPellscan, folder.path().string(), full);
  EXPECT_EQ(ended.status, 255);
  EXPECT_EQ(ended.errorOutput, "");
  ::close(full);
}

// The NO87 text is the first thing written: a reader that has already gone does not end the run
// (the status of a process killed by SIGPIPE would be 141).
TEST_F(SafetyTest, No87TextToAClosedPipeIsNoFailure) {
  folder.Write("PELLTEXT.DAT", VerseFile(3, 2));
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  const Ended ended =
      RunDetached(kPellscan, folder.path().string(), ends[1], {}, [] { ::setenv("NO87", "x", 1); });
  ::close(ends[1]);
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.errorOutput, "");
}

// A write past the file-size limit fails like a full disk, on the terminal and without one:
// status 1 and the reason, never the signal (status 153).
TEST_F(SafetyTest, FileSizeLimitIsAFullDisk) {
  folder.Write("PELLTEXT.DAT", VerseFile(3, 2));
  const std::string out = (folder.path() / "out").string();
  const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  const Ended ended = RunDetached(kPellscan, folder.path().string(), file, {}, [] {
    const rlimit none = {0, 0};
    ::setrlimit(RLIMIT_FSIZE, &none);
  });
  ::close(file);
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.errorOutput, "write error: File too large\n");

  PtyOptions options = OutputTo(out);
  options.fileSizeLimit = 0;
  PtyRun run(kPellix2, {folder.path().string()}, options);
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.exitStatus(), 1);
  EXPECT_TRUE(run.WaitForText("write error: File too large"));
  EXPECT_TRUE(run.cursorVisible());
  ExpectSameMode(run.modeBefore(), run.ModeNow());
}

// Memory stays bounded however long a line is: a line keeps its first 32767 bytes.
TEST_F(SafetyTest, HundredMegabyteLineInBoundedMemory) {
  constexpr std::size_t kLine = 100u << 20;
  {
    std::ofstream file(folder.path() / "PELLTEXT.DAT", std::ios::binary);
    const std::string block(1 << 20, 'x');
    file << "@";
    for (std::size_t written = 0; written < kLine; written += block.size()) file << block;
    file << "\r\n@\r\n";
  }
  const int output = ::open((folder.path() / "out").c_str(), O_WRONLY | O_CREAT, 0600);
  const Ended ended = RunDetached(kPellscan, folder.path().string(), output);
  ::close(output);
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(testing::ReadFile(folder.path() / "out"),
            "Total verses found in PELLTEXT.DAT are 2 \r\n");
  EXPECT_LT(ended.maxResidentKb, 32 * 1024);
}

// With no descriptor to spare once the terminal is open, opening the verse file is "Too many
// files": the report and the prompt, not a crash.
TEST_F(SafetyTest, TooFewDescriptorsIsTooManyFiles) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizer's run-time needs descriptors of its own before main";
#endif
#endif
  folder.Write("PELLTEXT.DAT", VerseFile(3, 2));
  PtyOptions options;
  options.openFileLimit = 4;  // standard handles, the terminal
  PtyRun run(kPellix2, {folder.path().string()}, options);
  ASSERT_TRUE(run.WaitForText("Hit any key to return to system"));
  EXPECT_NE(run.ScreenText().find("Too many files in line 1000 of module PELLIX2"),
            std::string::npos)
      << run.ScreenText();
  run.StillRunningAfter(600);
  run.Type("x");
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.exitStatus(), 255);
  ExpectSameMode(run.modeBefore(), run.ModeNow());
}

TEST_F(SafetyTest, EndingSignalsDuringOutputAndPrompt) {
  folder.Write("PELLTEXT.DAT", VerseFile(1, 20000));
  for (int signalNumber : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    {
      PtyRun run(kPellix2, {folder.path().string()});
      ASSERT_TRUE(run.WaitForText("Verse 1 line"));
      testing::EndBySignalAndExpectSaneTerminal(run, signalNumber);
    }
    {
      PtyRun run(kPellscan, {}, {});  // no verse file where it runs: the report and the prompt
      ASSERT_TRUE(run.WaitForText("Hit any key to return to system"));
      run.StillRunningAfter(700);
      testing::EndBySignalAndExpectSaneTerminal(run, signalNumber);
    }
  }
}

// Terminals of one or two rows, of ten or 300 columns, and one that never answers: every run
// ends, with the status that its size calls for, and leaves the mode as it was.
TEST_F(SafetyTest, OddTerminals) {
  folder.Write("PELLTEXT.DAT", VerseFile(3, 2));
  struct Case {
    int columns;
    int rows;
    bool silent;
    int status;
  } cases[] = {
      {80, 1, false, 255},  // no screen: the console's first use is "Device unavailable"
      {80, 2, false, 0},   {10, 25, false, 0}, {300, 25, false, 0}, {80, 25, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.columns << "x" << c.rows << (c.silent ? " silent" : ""));
    PtyOptions options;
    options.columns = c.columns;
    options.rows = c.rows;
    if (c.silent) options.replies = testing::Replies::kNever;
    PtyRun run(kPellix2, {folder.path().string()}, options);
    if (c.status != 0) {
      ASSERT_TRUE(run.WaitForText("Hit any key", 5000) || run.exited());
      run.StillRunningAfter(600);
      run.Type("x");
    }
    ASSERT_TRUE(run.WaitForExit(5000));
    EXPECT_EQ(run.exitStatus(), c.status);
    EXPECT_TRUE(run.cursorVisible());
    ExpectSameMode(run.modeBefore(), run.ModeNow());
  }
}

}  // namespace
}  // namespace pellix
