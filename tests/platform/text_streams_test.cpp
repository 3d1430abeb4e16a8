// The standard handles as byte streams, through the system-call table: every byte written,
// standard input read to its end through interruptions, a read error told, and the terminal's
// width only for a terminal.
#include "platform/text_streams.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/system_calls.h"

namespace pellix::platform {
namespace {

// The bytes standard input gives and how many have been read so far.
std::string input;
std::size_t at = 0;
// How many reads fail with EINTR before any byte comes.
int interruptions = 0;
// When not 0, the errno every read fails with once at least one byte has been read.
int failure = 0;

class TextStreamsTest : public ::testing::Test {
 protected:
  TextStreamsTest() {
    at = 0;
    interruptions = 0;
    failure = 0;
    systemCalls.read = [](int descriptor, void* buffer, std::size_t count) -> long {
      EXPECT_EQ(descriptor, 0);
      if (interruptions > 0) {
        --interruptions;
        errno = EINTR;
        return -1;
      }
      // The check on at lets the first read succeed, so with 7 bytes a read, "first
      // line\r\nsecond" gives "first l" and then EIO.
      if (failure != 0 && at > 0) {
        errno = failure;
        return -1;
      }
      // A few bytes at a time, as a pipe gives them.
      const std::size_t taken = std::min({count, input.size() - at, std::size_t{7}});
      std::memcpy(buffer, input.data() + at, taken);
      at += taken;
      return static_cast<long>(taken);
    };
  }
  ScopedSystemCalls calls;
};

TEST_F(TextStreamsTest, StandardInputIsReadToItsEnd) {
  // 70005 bytes at 7 a read take over ten thousand reads, after 3 interrupted ones, and then one
  // read that returns 0.
  input = std::string(70000, 'v') + "\r\n@\r\n";
  interruptions = 3;
  const HandleBytes all = ReadAllOfHandle(StandardHandle::kInput, SIZE_MAX);
  EXPECT_EQ(all.error, 0);
  EXPECT_EQ(all.bytes, input);
}

// Endless input is never read past the limit.
TEST_F(TextStreamsTest, ReadingStopsAtTheLimit) {
  input = std::string(1000, 'y');
  // At 7 bytes a read, 14 reads give 98, so the last read can only be asked for 2 bytes; at being
  // exactly 100 shows nothing past the limit was taken.
  const HandleBytes some = ReadAllOfHandle(StandardHandle::kInput, 100);
  EXPECT_EQ(some.error, 0);
  EXPECT_EQ(some.bytes, input.substr(0, 100));
  EXPECT_EQ(at, 100u);
}

TEST_F(TextStreamsTest, AReadErrorIsToldWithWhatCameBefore) {
  input = "first line\r\nsecond";
  failure = EIO;
  const HandleBytes all = ReadAllOfHandle(StandardHandle::kInput, SIZE_MAX);
  EXPECT_EQ(all.error, EIO);
  EXPECT_EQ(all.bytes, "first l");
}

TEST_F(TextStreamsTest, TheWidthIsATerminalsOnly) {
  // A known width of 132 is not told while the handle is not a terminal, and a failing windowSize
  // gives 0 as well.
  systemCalls.isatty = [](int) { return 0; };
  systemCalls.windowSize = [](int, winsize* size) {
    size->ws_col = 132;
    return 0;
  };
  EXPECT_FALSE(IsTerminal(StandardHandle::kOutput));
  EXPECT_EQ(TerminalColumns(StandardHandle::kOutput), 0);
  systemCalls.isatty = [](int) { return 1; };
  EXPECT_TRUE(IsTerminal(StandardHandle::kOutput));
  EXPECT_EQ(TerminalColumns(StandardHandle::kOutput), 132);
  systemCalls.windowSize = [](int, winsize*) {
    errno = ENOTTY;
    return -1;
  };
  EXPECT_EQ(TerminalColumns(StandardHandle::kOutput), 0);
}

std::string written;
TEST_F(TextStreamsTest, EveryByteIsWrittenToTheHandle) {
  // At most 5 bytes a call, so the 33-byte line takes 7 writes, each going on where the one before
  // stopped.
  systemCalls.write = [](int descriptor, const void* bytes, std::size_t count) -> long {
    EXPECT_EQ(descriptor, 2);
    const std::size_t taken = std::min<std::size_t>(count, 5);
    written.append(static_cast<const char*>(bytes), taken);
    return static_cast<long>(taken);
  };
  EXPECT_EQ(WriteHandle(StandardHandle::kError, "pelltext: no errors, no warnings\n"), 0);
  EXPECT_EQ(written, "pelltext: no errors, no warnings\n");
}

}  // namespace
}  // namespace pellix::platform
