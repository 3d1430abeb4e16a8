// The helpers beside the system-call table: the repeat of an interrupted call, the descriptor
// that closes itself, the kind of file a stat mode tells, and writing every byte.
#include "platform/system_calls.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

namespace pellix::platform {
namespace {

TEST(RetryInterruptedTest, RepeatsOnlyWhileInterrupted) {
  struct Case {
    std::vector<int> errors;  // the errno of each failing answer before the last
    int last;                 // the answer that ends it
    int calls;
  } cases[] = {
      {{}, 5, 1},
      {{EINTR}, 5, 2},
      {{EINTR, EINTR, EINTR}, 0, 4},
      {{}, -1, 1},
  };
  for (const Case& c : cases) {
    int calls = 0;
    const int answer = RetryInterrupted([&] {
      if (static_cast<std::size_t>(calls) < c.errors.size()) {
        errno = c.errors[static_cast<std::size_t>(calls++)];
        return -1;
      }
      ++calls;
      errno = EIO;
      return c.last;
    });
    EXPECT_EQ(answer, c.last);
    EXPECT_EQ(calls, c.calls);
  }
}

std::vector<int> closed;

TEST(OwnedDescriptorTest, ClosesOnceWhereverItEnds) {
  ScopedSystemCalls calls;
  systemCalls.close = [](int descriptor) {
    closed.push_back(descriptor);
    return 0;
  };
  closed.clear();
  { OwnedDescriptor none; }
  EXPECT_TRUE(closed.empty());
  { OwnedDescriptor seven(7); }
  EXPECT_EQ(closed, std::vector<int>{7});
  {
    OwnedDescriptor eight(8);
    OwnedDescriptor moved(std::move(eight));
    EXPECT_EQ(eight.get(), -1);
    EXPECT_EQ(moved.get(), 8);
    OwnedDescriptor nine(9);
    nine = std::move(moved);  // nine closes first, then holds eight
    EXPECT_EQ(closed, (std::vector<int>{7, 9}));
  }
  EXPECT_EQ(closed, (std::vector<int>{7, 9, 8}));
  {
    OwnedDescriptor handedOn(10);
    EXPECT_EQ(handedOn.Release(), 10);
  }
  EXPECT_EQ(closed, (std::vector<int>{7, 9, 8}));
}

TEST(FileTypeOfModeTest, EveryKind) {
  EXPECT_EQ(FileTypeOfMode(S_IFREG | 0644), FileType::kRegular);
  EXPECT_EQ(FileTypeOfMode(S_IFDIR | 0755), FileType::kDirectory);
  EXPECT_EQ(FileTypeOfMode(S_IFCHR | 0620), FileType::kCharacterDevice);
  EXPECT_EQ(FileTypeOfMode(S_IFIFO | 0600), FileType::kPipe);
  EXPECT_EQ(FileTypeOfMode(S_IFSOCK | 0600), FileType::kOther);
  EXPECT_EQ(FileTypeOfMode(S_IFLNK | 0777), FileType::kOther);
}

// Writes cut short or interrupted are continued; one that makes no progress is an error.
std::string written;
std::vector<long> answers;  // per write: bytes to take, -1 for EINTR, -2 for ENOSPC
TEST(WriteAllBytesTest, ContinuesShortAndInterruptedWrites) {
  ScopedSystemCalls calls;
  systemCalls.write = [](int, const void* bytes, std::size_t count) -> long {
    const long answer = answers.empty() ? static_cast<long>(count) : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    if (answer == -1) errno = EINTR;
    if (answer == -2) errno = ENOSPC;
    if (answer < 0) return -1;
    const std::size_t taken = std::min(count, static_cast<std::size_t>(answer));
    written.append(static_cast<const char*>(bytes), taken);
    return static_cast<long>(taken);
  };
  written.clear();
  answers = {3, -1, 1, -1};
  EXPECT_EQ(WriteAllBytes(1, "verse of the day"), 0);
  EXPECT_EQ(written, "verse of the day");
  answers = {2, -2};
  EXPECT_EQ(WriteAllBytes(1, "more"), ENOSPC);
  answers = {0};
  EXPECT_EQ(WriteAllBytes(1, "stuck"), EIO);
}

}  // namespace
}  // namespace pellix::platform
