/*
 * Swaps the system-call table's write and nanosleep for catchers when each fixture is built. The
 * `calls_` member is constructed before this body runs, so it holds the table as it was before the
 * swap.
 */
#include "tests/support/caught_output.h"

#include <ctime>

namespace pellix::testing {

std::string CaughtOutputTest::written;
std::vector<long> CaughtOutputTest::sleptMs;

CaughtOutputTest::CaughtOutputTest() {
  written.clear();
  sleptMs.clear();
  platform::systemCalls.write = [](int, const void* bytes, std::size_t count) {
    written.append(static_cast<const char*>(bytes), count);
    return static_cast<long>(count);
  };
  platform::systemCalls.nanosleep = [](const timespec* wanted, timespec*) {
    // Milliseconds are truncated from the requested time: 1 s plus 2,500,000 ns is noted as 1002.
    sleptMs.push_back(wanted->tv_sec * 1000 + wanted->tv_nsec / 1'000'000);
    return 0;
  };
}

}  // namespace pellix::testing
