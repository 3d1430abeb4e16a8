// Process-wide services through the system-call table: a pause goes on through signals for the
// time that was left, the environment, the handle test, and the write-error line said in full.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/system_calls.h"

namespace pellix::platform {
namespace {

std::vector<long> wanted;  // the milliseconds each nanosleep was asked for
TEST(ProcessTest, APauseGoesOnForWhatWasLeftWhenASignalInterruptsIt) {
  ScopedSystemCalls calls;
  wanted.clear();
  systemCalls.nanosleep = [](const timespec* time, timespec* remaining) {
    wanted.push_back(time->tv_sec * 1000 + time->tv_nsec / 1000000);
    if (wanted.size() < 3) {
      *remaining = {0, (250 - 100 * static_cast<long>(wanted.size())) * 1000000L};
      errno = EINTR;
      return -1;
    }
    return 0;
  };
  SleepMilliseconds(1250);
  EXPECT_EQ(wanted, (std::vector<long>{1250, 150, 50}));
}

TEST(ProcessTest, EnvironmentAndHandles) {
  ScopedSystemCalls calls;
  systemCalls.getenv = [](const char* name) -> const char* {
    return std::string(name) == "NO87" ? "no coprocessor" : nullptr;
  };
  EXPECT_EQ(EnvironmentValue("NO87"), "no coprocessor");
  EXPECT_EQ(EnvironmentValue("TERM"), std::nullopt);
  systemCalls.isatty = [](int descriptor) { return descriptor == 1 ? 1 : 0; };
  EXPECT_FALSE(IsRedirected(1));
  EXPECT_TRUE(IsRedirected(0));
}

std::string said;
TEST(ProcessTest, TheWriteErrorIsSaidInFullOnStandardError) {
  ScopedSystemCalls calls;
  said.clear();
  systemCalls.write = [](int descriptor, const void* bytes, std::size_t count) -> long {
    EXPECT_EQ(descriptor, 2);
    const std::size_t taken = std::min<std::size_t>(count, 4);  // short writes
    said.append(static_cast<const char*>(bytes), taken);
    return static_cast<long>(taken);
  };
  ReportWriteError(ENOSPC);
  EXPECT_EQ(said, "write error: No space left on device\n");
}

}  // namespace
}  // namespace pellix::platform
