// The system-call table's read, counted and made to fail or come short where a test says:
// "the second read fails with EIO", "every read from the fifth on fails", "each read of a
// descriptor gets at most 1, 7, 300, 2 bytes in turn". One lives at a time; it puts back the
// read it found when it ends.
#pragma once

#include <cerrno>
#include <cstddef>
#include <map>
#include <vector>

#include "platform/system_calls.h"

namespace pellix::testing {

class FailingReads {
 public:
  FailingReads();
  ~FailingReads();
  FailingReads(const FailingReads&) = delete;
  FailingReads& operator=(const FailingReads&) = delete;

  // The read that fails (counted over all descriptors, or per descriptor); 0 for none.
  std::size_t failing = 0;
  int error = EIO;
  bool everyReadAfter = false;  // every read from `failing` on fails
  bool perDescriptor = false;   // `failing` counts the reads of each descriptor apart
  // The n-th read of a descriptor asks for at most cuts[n % size] bytes; empty for no cuts.
  std::vector<std::size_t> cuts;

  std::size_t reads = 0;               // every read so far
  std::map<int, std::size_t> readsOf;  // the reads of each descriptor

  // Counts and faults from the start again.
  void Reset();

 private:
  static long Read(int descriptor, void* buffer, std::size_t count);
  decltype(platform::SystemCalls::read) saved_;
};

}  // namespace pellix::testing
