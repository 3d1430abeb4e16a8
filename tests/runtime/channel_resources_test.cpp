// What an input channel holds (a descriptor, a started program) is given back on every way out
// of opening: here the allocation of the channel's buffer fails, as it can on a machine out of
// memory, and no descriptor stays open and no program stays unreaped.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "runtime/input_channel.h"
#include "runtime/text_input.h"
#include "tests/support/temp_dir.h"

// The next aligned array allocation of `failingSize` bytes (a channel's buffer) fails.
namespace {
std::size_t failingSize = 0;
}  // namespace

void* operator new[](std::size_t size, std::align_val_t alignment) {
  if (size == failingSize) {
    failingSize = 0;
    throw std::bad_alloc();
  }
  const auto align = static_cast<std::size_t>(alignment);
  if (void* memory = std::aligned_alloc(align, (size + align - 1) / align * align)) return memory;
  throw std::bad_alloc();
}
void operator delete[](void* memory, std::align_val_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
  std::free(memory);
}

namespace pellix {
namespace {

int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

TEST(ChannelResourcesTest, NoDescriptorOrProgramOutlivesAFailedBuffer) {
  testing::TempDir dir;
  dir.Enter();
  dir.Write("pelltext.dat", "x\r\n");
  for (const char* name : {"PELLTEXT.DAT", "PIPE:cat pelltext.dat"}) {
    SCOPED_TRACE(name);
    const int before = OpenDescriptors();
    failingSize = kDefaultBufferSize + kScanSlack;
    EXPECT_THROW(OpenInput("I", 1, name), std::bad_alloc);
    EXPECT_EQ(failingSize, 0u) << "the buffer was allocated";
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a started program is reaped";
    EXPECT_EQ(errno, ECHILD);
    // The channel is free, and opens as usual once memory is there.
    OpenInput("I", 1, name);
    EXPECT_EQ(ReadLine(1), "x");
    CloseAll();
    EXPECT_EQ(OpenDescriptors(), before);
  }
}

}  // namespace
}  // namespace pellix
