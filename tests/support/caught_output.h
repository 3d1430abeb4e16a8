// A screen's bytes and pauses caught in the system-call table: every write, whatever the
// descriptor, goes into `written`, and every sleep is noted in `sleptMs` instead of taken. The
// table is put back when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system_calls.h"

namespace pellix::testing {

class CaughtOutputTest : public ::testing::Test {
 public:
  static std::string written;
  static std::vector<long> sleptMs;

 protected:
  CaughtOutputTest();

 private:
  platform::ScopedSystemCalls calls_;
};

}  // namespace pellix::testing
