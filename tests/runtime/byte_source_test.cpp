// Channels over byte sources of the program's own: read by the rules of a disk file whatever
// runs the source hands the bytes out in, the position kept as an index, a failing source
// raising its error with the channel as it was.
#include "runtime/byte_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/frame.h"
#include "runtime/numeric_fields.h"
#include "runtime/text_input.h"
#include "tests/support/runtime_error.h"

namespace pellix {
namespace {

// Hands out at most `run` bytes per read; the read numbered `failing` raises 57 instead.
class RunsSource final : public ByteSource {
 public:
  RunsSource(std::string bytes, std::size_t run, int failing = 0)
      : bytes_(std::move(bytes)), run_(run), failing_(failing) {}
  std::size_t Read(char* into, std::size_t room) override {
    if (++reads_ == failing_) RaiseError(ErrorCode::kDeviceIoError);
    const std::size_t count = std::min({room, run_, bytes_.size() - at_});
    std::memcpy(into, bytes_.data() + at_, count);
    at_ += count;
    return count;
  }

 private:
  std::string bytes_;
  std::size_t run_;
  int failing_;
  int reads_ = 0;
  std::size_t at_ = 0;
};

class ByteSourceTest : public ::testing::Test {
 protected:
  ~ByteSourceTest() override { CloseAll(); }
};

constexpr char kBytes[] =
    "first\r\nsecond\nstill second\r\n 14 , 7\r\nlast\x1A"
    "hidden";

TEST_F(ByteSourceTest, AnyRunsAreReadByTheDiskFileRules) {
  const std::string bytes = kBytes;
  for (std::size_t run : {1u, 2u, 3u, 7u, 512u}) {
    SCOPED_TRACE(run);
    OpenInputFromSource(1, std::make_unique<RunsSource>(bytes, run));
    EXPECT_EQ(InputPosition(1), 0u);
    EXPECT_EQ(ReadLine(1), "first");
    EXPECT_EQ(InputPosition(1), 7u);
    EXPECT_EQ(ReadLine(1), "second\nstill second");
    EXPECT_EQ(ReadInteger(1), 14);
    EXPECT_EQ(InputPosition(1), 33u);
    EXPECT_EQ(ReadInteger(1), 7);
    EXPECT_EQ(ReadLine(1), "last");
    EXPECT_EQ(InputPosition(1), bytes.find('\x1A'));
    EXPECT_NE(AtEndOfFile(1), 0);
    EXPECT_RUNTIME_ERROR(ReadLine(1), 62);
    CloseAll();
  }
}

TEST_F(ByteSourceTest, MemoryIsReadInPlaceOfAFile) {
  const std::string bytes = kBytes;
  OpenInputFromMemory(1, bytes);
  EXPECT_EQ(ReadLine(1), "first");
  EXPECT_EQ(InputPosition(1), 7u);
  EXPECT_RUNTIME_ERROR(OpenInputFromMemory(1, "again"), 55);
  EXPECT_RUNTIME_ERROR(OpenInputFromMemory(0, "zero"), 52);
  EXPECT_RUNTIME_ERROR(OpenInputFromMemory(256, "too far"), 52);
  EXPECT_RUNTIME_ERROR(InputPosition(2), 52);
}

TEST_F(ByteSourceTest, AFailingSourceLeavesTheChannelAsItWas) {
  OpenInputFromSource(1, std::make_unique<RunsSource>("one\r\ntwo\r\n", 3, 1));
  EXPECT_RUNTIME_ERROR(AtEndOfFile(1), 57);
  EXPECT_EQ(InputPosition(1), 0u);
  // The next read, which succeeds, starts at the first byte.
  EXPECT_EQ(ReadLine(1), "one");
  EXPECT_EQ(ReadLine(1), "two");
  EXPECT_EQ(InputPosition(1), 10u);
}

TEST_F(ByteSourceTest, ASourceIsReleasedWhenTheChannelCloses) {
  struct Watched final : ByteSource {
    explicit Watched(bool& released) : released_(released) {}
    ~Watched() override { released_ = true; }
    std::size_t Read(char*, std::size_t) override { return 0; }
    bool& released_;
  };
  bool released = false;
  OpenInputFromSource(3, std::make_unique<Watched>(released));
  EXPECT_NE(AtEndOfFile(3), 0);
  EXPECT_FALSE(released);
  CloseAll();
  EXPECT_TRUE(released);
}

}  // namespace
}  // namespace pellix
