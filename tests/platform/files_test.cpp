// The host file seam on real files: read-only opens that never create, close-on-exec, started
// programs reaped at close, directory listings, and the swappable system-call table.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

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
  OpenedInput input = StartProgram({"sleep", "1000"});
  ASSERT_EQ(input.error, 0);
  Close(input);
  EXPECT_EQ(::waitpid(input.processId, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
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

}  // namespace
}  // namespace pellix::platform
