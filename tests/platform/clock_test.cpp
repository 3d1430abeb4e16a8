// The local time of day from a moment of the system clock, read through the system-call table.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/system_calls.h"

namespace pellix::platform {
namespace {

// Sets TZ for one test and puts the old value back.
class ZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("TZ")) saved_ = old;
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
  }
  static void UseZone(const char* zone) { setenv("TZ", zone, 1); }

 private:
  std::optional<std::string> saved_;
};

void ExpectReading(const ClockReading& got, int hours, int minutes, int seconds, int hundredths) {
  EXPECT_EQ(got.hours, hours);
  EXPECT_EQ(got.minutes, minutes);
  EXPECT_EQ(got.seconds, seconds);
  EXPECT_EQ(got.hundredths, hundredths);
}

TEST_F(ZoneTest, HundredthsAreTheNanosecondsRoundedDown) {
  UseZone("UTC0");
  const struct {
    std::int64_t nanoseconds;
    int hundredths;
  } cases[] = {{0, 0}, {9'999'999, 0}, {10'000'000, 1}, {250'000'000, 25}, {999'999'999, 99}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nanoseconds);
    ExpectReading(LocalTimeOfDayAt(30615, c.nanoseconds), 8, 30, 15, c.hundredths);
  }
}

TEST_F(ZoneTest, TheTimeOfDayIsLocalTime) {
  const std::int64_t noonUtc = 19'000 * 86'400LL + 12 * 3600;  // 2022-01-08 12:00:00 UTC
  UseZone("UTC0");
  ExpectReading(LocalTimeOfDayAt(noonUtc, 0), 12, 0, 0, 0);
  UseZone("EST5");
  ExpectReading(LocalTimeOfDayAt(noonUtc, 0), 7, 0, 0, 0);
  UseZone("IST-5:30");
  ExpectReading(LocalTimeOfDayAt(noonUtc, 0), 17, 30, 0, 0);
}

// The time of day now is the system clock's moment read as local time, both through the
// system-call table; the table put back, the real clock answers again.
TEST_F(ZoneTest, TheTimeOfDayNowIsTheClocksMomentInLocalTime) {
  UseZone("UTC0");
  {
    ScopedSystemCalls calls;
    systemCalls.clockGettime = [](clockid_t clock, timespec* now) {
      if (clock != CLOCK_REALTIME) return -1;
      now->tv_sec = 19'000 * 86'400LL + 23 * 3600 + 59 * 60 + 59;
      now->tv_nsec = 999'999'999;
      return 0;
    };
    ExpectReading(LocalTimeOfDay(), 23, 59, 59, 99);
    UseZone("EST5");
    ExpectReading(LocalTimeOfDay(), 18, 59, 59, 99);
  }
  const ClockReading now = LocalTimeOfDay();
  EXPECT_LE(now.hours, 23);
  EXPECT_LE(now.minutes, 59);
  EXPECT_LE(now.hundredths, 99);
}

}  // namespace
}  // namespace pellix::platform
