/*
 * Swaps the system-call table's read for a static hook that reaches its settings through one
 * file-wide pointer, so only the most recently built instance is consulted. The destructor
 * restores the read found at construction and clears the pointer. Reads that are not failed go to
 * the real system call.
 */
#include "tests/support/failing_reads.h"

#include <algorithm>

namespace pellix::testing {
namespace {

FailingReads* active = nullptr;

}  // namespace

FailingReads::FailingReads() : saved_(platform::systemCalls.read) {
  active = this;
  platform::systemCalls.read = &FailingReads::Read;
}

FailingReads::~FailingReads() {
  platform::systemCalls.read = saved_;
  active = nullptr;
}

void FailingReads::Reset() {
  failing = 0;
  error = EIO;
  everyReadAfter = false;
  perDescriptor = false;
  cuts.clear();
  reads = 0;
  readsOf.clear();
}

long FailingReads::Read(int descriptor, void* buffer, std::size_t count) {
  FailingReads& self = *active;
  ++self.reads;
  // Both counters rise before the fault test, so a failed read still counts toward later
  // numbering.
  const std::size_t ofDescriptor = ++self.readsOf[descriptor];
  const std::size_t number = self.perDescriptor ? ofDescriptor : self.reads;
  if (self.failing != 0 &&
      (number == self.failing || (self.everyReadAfter && number > self.failing))) {
    errno = self.error;
    return -1;
  }
  // The cut is indexed by the descriptor's own count. With cuts {1, 7, 300, 2}, a descriptor's
  // first read asks for at most 7 bytes, because 1 % 4 is 1.
  if (!self.cuts.empty()) count = std::min(count, self.cuts[ofDescriptor % self.cuts.size()]);
  return platform::RealSystemCalls().read(descriptor, buffer, count);
}

}  // namespace pellix::testing
