// The host file seam on real files: read-only opens that never create, close-on-exec, started
// programs reaped at close, directory listings, and the swappable system-call table.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/process.h"
#include "platform/system_calls.h"
#include "tests/support/temp_dir.h"

namespace pellix::platform {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(int descriptor) {
  std::string bytes;
  unsigned char buffer[512];
  for (;;) {
    ReadAnswer answer = Read(descriptor, buffer, sizeof buffer);
    EXPECT_EQ(answer.error, 0);
    if (answer.count == 0 || answer.error != 0) return bytes;
    bytes.append(reinterpret_cast<char*>(buffer), answer.count);
  }
}

TEST(FilesTest, OpensAFileReadOnlyAndCloseOnExec) {
  testing::TempDir dir;
  fs::path file = dir.Write("verses.txt", "abc");
  OpenedInput input = OpenFile(file.string());
  ASSERT_EQ(input.error, 0);
  EXPECT_EQ(input.type, FileType::kRegular);
  EXPECT_EQ(::fcntl(input.descriptor, F_GETFL) & O_ACCMODE, O_RDONLY);
  EXPECT_NE(::fcntl(input.descriptor, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(ReadAll(input.descriptor), "abc");
  Close(input);
  EXPECT_EQ(::fcntl(input.descriptor, F_GETFD), -1);
}

TEST(FilesTest, NeverCreatesAndRefusesDirectories) {
  testing::TempDir dir;
  fs::path missing = dir.path() / "missing.dat";
  EXPECT_EQ(OpenFile(missing.string()).error, ENOENT);
  EXPECT_FALSE(fs::exists(missing));
  OpenedInput directory = OpenFile(dir.path().string());
  EXPECT_EQ(directory.error, EISDIR);
  EXPECT_EQ(directory.descriptor, -1);
}

TEST(FilesTest, StartedProgramIsReadAndReapedAtClose) {
  OpenedInput input = StartProgram({"printf", "A\\r\\nB"});
  ASSERT_EQ(input.error, 0);
  EXPECT_EQ(input.type, FileType::kPipe);
  EXPECT_EQ(ReadAll(input.descriptor), "A\r\nB");
  Close(input);
  EXPECT_EQ(::waitpid(input.processId, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  EXPECT_EQ(StartProgram({"pellix-no-such-program"}).error, ENOENT);
}

// The status of the started program as Close reaped it, through the table.
int reapedStatus;
pid_t RecordingWaitpid(pid_t child, int* status, int options) {
  int own = 0;
  const pid_t answer = RealSystemCalls().waitpid(child, &own, options);
  if (answer == child) reapedStatus = own;
  if (status != nullptr) *status = own;
  return answer;
}

// The signals the run ignores from its start are the started program's to act on as usual.
TEST(FilesTest, StartedProgramHasTheDefaultSignalActions) {
  const int ignored[] = {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ};
  struct sigaction before[4];
  for (int i = 0; i < 4; ++i) ::sigaction(ignored[i], nullptr, &before[i]);
  IgnoreInterrupts();
  OpenedInput input = StartProgram({"grep", "^SigIgn:", "/proc/self/status"});
  for (int i = 0; i < 4; ++i) ::sigaction(ignored[i], &before[i], nullptr);
  ASSERT_EQ(input.error, 0);
  const std::string line = ReadAll(input.descriptor);
  Close(input);
  ASSERT_TRUE(line.starts_with("SigIgn:")) << line;
  const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
  for (int signalNumber : ignored) {
    EXPECT_EQ(mask & (1ULL << (signalNumber - 1)), 0u) << "signal " << signalNumber;
  }
}

TEST(FilesTest, ProgramStillRunningAtCloseIsEnded) {
  ScopedSystemCalls calls;
  systemCalls.waitpid = RecordingWaitpid;
  reapedStatus = 0;
  OpenedInput input = StartProgram({"sleep", "1000"});
  ASSERT_EQ(input.error, 0);
  Close(input);
  EXPECT_EQ(::waitpid(input.processId, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  ASSERT_TRUE(WIFSIGNALED(reapedStatus));
  EXPECT_EQ(WTERMSIG(reapedStatus), SIGTERM);
}

// A program that ignores SIGTERM is killed once the grace period is over; how long the end
// took is recorded with the test's results.
TEST(FilesTest, ProgramThatIgnoresTheEndIsKilled) {
  ScopedSystemCalls calls;
  systemCalls.waitpid = RecordingWaitpid;
  reapedStatus = 0;
  OpenedInput input =
      StartProgram({"sh", "-c", "trap '' TERM; echo ready; while :; do sleep 0.05; done"});
  ASSERT_EQ(input.error, 0);
  unsigned char buffer[6];
  ASSERT_EQ(Read(input.descriptor, buffer, sizeof buffer).count, 6u);  // the trap is set
  const auto start = std::chrono::steady_clock::now();
  Close(input);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  ::testing::Test::RecordProperty("StubbornProgramEndMs", static_cast<int>(took.count()));
  std::printf("a program ignoring SIGTERM ended after %lld ms\n",
              static_cast<long long>(took.count()));
  EXPECT_EQ(::waitpid(input.processId, nullptr, WNOHANG), -1);
  ASSERT_TRUE(WIFSIGNALED(reapedStatus));
  EXPECT_EQ(WTERMSIG(reapedStatus), SIGKILL);
}

// Through the table: SIGTERM, the clock watched while the program lives, SIGKILL when the
// grace period is over, and nothing more once the program has ended.
TEST(FilesTest, GracePeriodOnTheClock) {
  ScopedSystemCalls calls;
  static std::vector<int> signalsSent;
  static long long nowMs;
  static bool ended;
  static bool endsOnTerm;
  systemCalls.kill = [](pid_t, int signalNumber) {
    signalsSent.push_back(signalNumber);
    if (signalNumber == SIGKILL || endsOnTerm) ended = true;
    return 0;
  };
  systemCalls.waitpid = [](pid_t child, int*, int) { return ended ? child : 0; };
  systemCalls.clockGettime = [](clockid_t, timespec* now) {
    *now = {static_cast<time_t>(nowMs / 1000), static_cast<long>(nowMs % 1000) * 1000000L};
    return 0;
  };
  systemCalls.nanosleep = [](const timespec* wanted, timespec*) {
    nowMs += wanted->tv_sec * 1000 + wanted->tv_nsec / 1000000;
    return 0;
  };
  for (bool onTerm : {true, false}) {
    SCOPED_TRACE(onTerm);
    signalsSent.clear();
    nowMs = 5000;
    ended = false;
    endsOnTerm = onTerm;
    Close({.descriptor = -1, .processId = 4242});
    if (onTerm) {
      EXPECT_EQ(signalsSent, std::vector<int>{SIGTERM});
      EXPECT_EQ(nowMs, 5000);
    } else {
      EXPECT_EQ(signalsSent, (std::vector<int>{SIGTERM, SIGKILL}));
      EXPECT_GE(nowMs, 5000 + kProgramEndGraceMs);
      EXPECT_LE(nowMs, 5000 + kProgramEndGraceMs + 20);
    }
  }
}

// Every open asks not to wait; what is kept reads waiting again.
TEST(FilesTest, OpeningNeverWaits) {
  testing::TempDir dir;
  const fs::path file = dir.Write("verses.txt", "abc");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  ScopedSystemCalls calls;
  static std::vector<int> flagsAsked;
  flagsAsked.clear();
  systemCalls.open = [](const char* path, int flags) {
    flagsAsked.push_back(flags);
    return RealSystemCalls().open(path, flags);
  };
  OpenedInput input = OpenFile(file.string());
  ASSERT_EQ(input.error, 0);
  EXPECT_EQ(::fcntl(input.descriptor, F_GETFL) & O_NONBLOCK, 0);
  Close(input);
  // A FIFO without a writer is refused at once, not waited for.
  const OpenedInput fifo = OpenFile((dir.path() / "fifo").string());
  EXPECT_EQ(fifo.error, ENODEV);
  EXPECT_EQ(fifo.descriptor, -1);
  input = OpenDevice("/dev/null");
  ASSERT_EQ(input.error, 0);
  Close(input);
  ASSERT_EQ(flagsAsked.size(), 3u);
  for (int flags : flagsAsked) EXPECT_NE(flags & O_NONBLOCK, 0);
  // A descriptor that cannot be made to wait again is not kept.
  systemCalls.fcntl = [](int, int command, int) {
    if (command == F_SETFL) {
      errno = EBADF;
      return -1;
    }
    return 0;
  };
  EXPECT_EQ(OpenFile(file.string()).error, EBADF);
  EXPECT_EQ(OpenDevice("/dev/null").error, EBADF);
}

TEST(FilesTest, DevicesOpenWithoutWaiting) {
  OpenedInput input = OpenDevice("/dev/null");
  ASSERT_EQ(input.error, 0);
  EXPECT_EQ(input.type, FileType::kCharacterDevice);
  EXPECT_EQ(::fcntl(input.descriptor, F_GETFL) & O_NONBLOCK, 0);
  Close(input);
}

TEST(FilesTest, InterruptedReadIsRepeated) {
  testing::TempDir dir;
  OpenedInput input = OpenFile(dir.Write("a", "xyz").string());
  {
    ScopedSystemCalls calls;
    static int calls_made;
    calls_made = 0;
    systemCalls.read = [](int descriptor, void* buffer, std::size_t count) -> long {
      if (++calls_made == 1) {
        errno = EINTR;
        return -1;
      }
      return RealSystemCalls().read(descriptor, buffer, count);
    };
    unsigned char buffer[8];
    ReadAnswer answer = Read(input.descriptor, buffer, sizeof buffer);
    EXPECT_EQ(answer.error, 0);
    EXPECT_EQ(answer.count, 3u);
    EXPECT_EQ(calls_made, 2);
  }
  EXPECT_EQ(systemCalls.read, RealSystemCalls().read) << "the table is put back";
  Close(input);
}

TEST(FilesTest, ListsDirectoriesAndTheWorkingDirectory) {
  testing::TempDir dir;
  dir.Write("b", "");
  dir.Write("A", "");
  dir.MakeDirectory("sub");
  DirectoryListing listing = ListDirectory(dir.path().string());
  EXPECT_EQ(listing.error, 0);
  std::sort(listing.names.begin(), listing.names.end());
  EXPECT_EQ(listing.names, (std::vector<std::string>{"A", "b", "sub"}));
  EXPECT_EQ(ListDirectory((dir.path() / "missing").string()).error, ENOENT);
  EXPECT_EQ(ListDirectory((dir.path() / "b").string()).error, ENOTDIR);
  dir.Enter();
  EXPECT_EQ(CurrentDirectory().path, fs::current_path().string());
}

// A program that cannot be started through the table's pipe or spawn entries is an error
// with its errno, and no end of the pipe stays open.
TEST(FilesTest, AProgramThatCannotStartLeavesNoDescriptorOpen) {
  static int openEnds;
  const struct Case {
    bool pipeFails;
    int error;
  } cases[] = {{true, EMFILE}, {false, ENOENT}, {false, EACCES}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    ScopedSystemCalls calls;
    static Case current;
    current = c;
    openEnds = 0;
    systemCalls.pipe2 = [](int ends[2], int flags) {
      if (current.pipeFails) {
        errno = current.error;
        return -1;
      }
      const int result = RealSystemCalls().pipe2(ends, flags);
      if (result == 0) openEnds += 2;
      return result;
    };
    systemCalls.posixSpawnp = [](pid_t*, const char*, const posix_spawn_file_actions_t*,
                                 const posix_spawnattr_t*, char* const[],
                                 char* const[]) { return current.error; };
    systemCalls.close = [](int descriptor) {
      --openEnds;
      return RealSystemCalls().close(descriptor);
    };
    const OpenedInput input = StartProgram({"true"});
    EXPECT_EQ(input.error, c.error);
    EXPECT_EQ(input.descriptor, -1);
    EXPECT_EQ(openEnds, 0);
  }
}

// A read with a time limit waits through signals for what is left of it, and tells a line that
// sent nothing as timed out without reading.
std::vector<int> pollTimeouts;
TEST(FilesTest, ReadWithinGivesUpWhenNothingComes) {
  ScopedSystemCalls calls;
  pollTimeouts.clear();
  systemCalls.poll = [](pollfd*, nfds_t, int timeoutMs) {
    pollTimeouts.push_back(timeoutMs);
    if (pollTimeouts.size() == 1) {
      errno = EINTR;
      return -1;
    }
    return 0;
  };
  systemCalls.read = [](int, void*, std::size_t) -> long {
    ADD_FAILURE() << "nothing is read from a line that sent nothing";
    return -1;
  };
  unsigned char buffer[1];
  const ReadAnswer answer = ReadWithin(0, buffer, 1, 10'000);
  EXPECT_TRUE(answer.timedOut);
  EXPECT_EQ(answer.count, 0u);
  ASSERT_EQ(pollTimeouts.size(), 2u);
  EXPECT_LE(pollTimeouts[0], 10'000);
  EXPECT_LE(pollTimeouts[1], pollTimeouts[0]);

  // A byte that comes in time is read as usual.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], "A", 1), 1);
  systemCalls = RealSystemCalls();
  const ReadAnswer read = ReadWithin(ends[0], buffer, 1, 10'000);
  EXPECT_FALSE(read.timedOut);
  EXPECT_EQ(read.count, 1u);
  EXPECT_EQ(buffer[0], 'A');
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
}  // namespace pellix::platform
