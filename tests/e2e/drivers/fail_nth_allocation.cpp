// Preloaded into a built program: a counting operator new that fails the allocation numbered
// PELLIX_FAIL_ALLOCATION (1 for the first of the process), as memory that cannot be had. When
// it fails one, it writes a mark to the file named by PELLIX_ALLOCATION_MARK, so that the test
// knows a run that needed fewer allocations from one that met the failure. With
// PELLIX_FAIL_EVERY_LATER_ALLOCATION set, every allocation after it fails as well, as when the
// memory is gone for good.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

namespace {

unsigned long long allocations = 0;
unsigned long long failing = 0;
bool failingFromThereOn = false;
bool configured = false;

// Reads the environment once, without allocating.
void Configure() {
  if (configured) return;
  configured = true;
  if (const char* text = std::getenv("PELLIX_FAIL_ALLOCATION"))
    failing = std::strtoull(text, nullptr, 10);
}

bool FailsNow() {
  Configure();
  ++allocations;
  if (failingFromThereOn && failing != 0 && allocations > failing) return true;
  if (allocations != failing) return false;
  if (const char* mark = std::getenv("PELLIX_ALLOCATION_MARK")) {
    const int file = ::open(mark, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file >= 0) {
      [[maybe_unused]] ssize_t written = ::write(file, "failed\n", 7);
      ::close(file);
    }
  }
  return true;
}

void* Allocate(std::size_t size) {
  if (FailsNow()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  if (FailsNow()) return nullptr;
  void* memory = nullptr;
  const std::size_t align = static_cast<std::size_t>(alignment);
  if (::posix_memalign(&memory, align < sizeof(void*) ? sizeof(void*) : align,
                       size == 0 ? 1 : size) != 0)
    return nullptr;
  return memory;
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* memory = Allocate(size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* memory = Allocate(size)) return memory;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  if (void* memory = AllocateAligned(size, alignment)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  if (void* memory = AllocateAligned(size, alignment)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete[](void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
  std::free(memory);
}
