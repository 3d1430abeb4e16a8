// Plain text on the standard handles, through the system-call table: a failed write is
// remembered (the first one) rather than raised, standard error's failures are nobody's, and
// standard input that cannot be read is the run-time error its errno means.
#include "runtime/text_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/system_calls.h"
#include "tests/support/runtime_error.h"

namespace pellix {
namespace {

int writeError = 0;
std::string written;

TEST(TextOutputTest, TheFirstFailedWriteIsRemembered) {
  platform::ScopedSystemCalls calls;
  platform::systemCalls.write = [](int descriptor, const void* bytes, std::size_t count) -> long {
    if (writeError != 0) {
      errno = writeError;
      return -1;
    }
    if (descriptor == 1) written.append(static_cast<const char*>(bytes), count);
    return static_cast<long>(count);
  };
  WriteOutput("Total verses found\n");
  EXPECT_EQ(written, "Total verses found\n");
  EXPECT_EQ(OutputFailure(), 0);
  writeError = EIO;
  WriteErrorOutput("nobody hears this\n");
  EXPECT_EQ(OutputFailure(), 0) << "standard error's failures are not standard output's";
  writeError = EPIPE;
  WriteOutput("lost\n");
  writeError = ENOSPC;
  WriteOutput("lost too\n");
  EXPECT_EQ(OutputFailure(), EPIPE);
  EXPECT_EQ(SystemErrorText(EPIPE), "Broken pipe");
}

int readError = 0;
TEST(TextOutputTest, UnreadableInputIsARunTimeError) {
  platform::ScopedSystemCalls calls;
  platform::systemCalls.read = [](int, void*, std::size_t) -> long {
    errno = readError;
    return -1;
  };
  struct Case {
    int error;
    std::uint16_t expected;
  } cases[] = {{EIO, 75}, {EISDIR, 75}, {ENOMEM, 7}, {EACCES, 70}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    readError = c.error;
    EXPECT_RUNTIME_ERROR(ReadAllInput(), c.expected);
  }
  platform::systemCalls.read = [](int, void*, std::size_t) -> long { return 0; };
  EXPECT_EQ(ReadAllInput(), "");
}

}  // namespace
}  // namespace pellix
