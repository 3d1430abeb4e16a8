// The time of day, the generator and the chain that turns the time of day into a verse number.
#include "runtime/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <random>

#include "platform/clock.h"
#include "runtime/numeric_fields.h"
#include "tests/doubles/fixed_clock.h"

namespace pellix {
namespace {

class RandomTest : public ::testing::Test {
 protected:
  void SetUp() override { SetGeneratorState(kInitialGeneratorState); }
  void TearDown() override { SetGeneratorState(kInitialGeneratorState); }

  platform::FixedClock clock;
};

// The verse number as the daily program forms it from a count and one draw.
std::int16_t ChooseVerse(std::int16_t count) {
  return StoreInteger(IntegerPart(IntegerToWorking(count) * NextRandom() + 1.0L));
}

struct WorkedRow {
  platform::ClockReading time;
  float timeOfDay;
  std::uint32_t seeded;
  std::uint32_t drawn;
  std::int16_t verseOf150;
  std::int16_t verseOf32767;
};

const WorkedRow kWorkedRows[] = {
    {{0, 0, 0, 0}, 0.0F, 0x000000, 0xC39EC3, 115, 25039},
    {{8, 30, 15, 25}, 30615.25F, 0xA50D00, 0x4877C3, 43, 9276},
    {{12, 0, 0, 0}, 43200.0F, 0x58E500, 0x8CEFC3, 83, 18040},
    {{12, 0, 0, 1}, 43200.01171875F, 0x58E500, 0x8CEFC3, 83, 18040},
    {{23, 59, 59, 99}, 86399.9921875F, 0x570A00, 0x6680C3, 61, 13120},
};

TEST_F(RandomTest, WorkedTimesOfDayGiveTheirSeedsDrawsAndVerses) {
  for (const WorkedRow& row : kWorkedRows) {
    SCOPED_TRACE(::testing::Message() << int{row.time.hours} << ":" << int{row.time.minutes} << ":"
                                      << int{row.time.seconds} << "." << int{row.time.hundredths});
    clock.Set(row.time);
    const float timeOfDay = TimeOfDay();
    EXPECT_EQ(timeOfDay, row.timeOfDay);
    for (std::int16_t count : {std::int16_t{150}, std::int16_t{32767}}) {
      SetGeneratorState(kInitialGeneratorState);
      Randomize(static_cast<double>(timeOfDay));
      EXPECT_EQ(GeneratorState(), row.seeded);
      const std::int16_t verse = ChooseVerse(count);
      EXPECT_EQ(GeneratorState(), row.drawn);
      EXPECT_EQ(verse, count == 150 ? row.verseOf150 : row.verseOf32767) << "count " << count;
    }
  }
}

TEST_F(RandomTest, MidnightDrawIsTheIncrementOverTheModulus) {
  Randomize(0.0);
  EXPECT_EQ(NextRandom(), 12820163.0F / 16777216.0F);
}

TEST_F(RandomTest, FirstDrawWithoutSeedingRepeatsInEveryProcess) {
  EXPECT_EQ(GeneratorState(), 0x050000u);
  const float first = NextRandom();
  EXPECT_EQ(GeneratorState(), 0xB49EC3u);
  EXPECT_EQ(static_cast<double>(first), 0.7055475115776062);
}

TEST_F(RandomTest, SeedingKeepsTheLowByteOfTheState) {
  const double seed = 43200.0;
  Randomize(seed);
  const float first = NextRandom();  // low byte now 0xC3
  Randomize(seed);
  EXPECT_EQ(GeneratorState(), 0x58E5C3u);
  EXPECT_NE(NextRandom(), first);
}

TEST_F(RandomTest, SeedUsesOnlyTheUpperFourBytesOfTheDouble) {
  // Bytes 4-5 are 0x3412, bytes 6-7 are 0x7856: the state's upper bytes become their XOR.
  const std::uint64_t bits = 0x7856341299999999ULL;
  double seed = 0;
  std::memcpy(&seed, &bits, sizeof seed);
  SetGeneratorState(0xABCDEF);
  Randomize(seed);
  EXPECT_EQ(GeneratorState(), ((0x3412u ^ 0x7856u) << 8 | 0xEFu) & 0xFFFFFFu);
}

TEST_F(RandomTest, SinglesDifferingInTheLowestThreeBitsSeedAlike) {
  const float base = 43200.0F;
  std::uint32_t bits = 0;
  std::memcpy(&bits, &base, sizeof bits);
  for (std::uint32_t low = 0; low < 16; ++low) {
    float nearby = 0;
    const std::uint32_t changed = (bits & ~0xFu) | low;
    std::memcpy(&nearby, &changed, sizeof nearby);
    SetGeneratorState(0);
    Randomize(static_cast<double>(nearby));
    SCOPED_TRACE(low);
    if (low < 8) {
      EXPECT_EQ(GeneratorState(), 0x58E500u);
    } else {
      EXPECT_NE(GeneratorState(), 0x58E500u);
    }
  }
}

TEST_F(RandomTest, TimeOfDayIsTheHundredthsOverOneHundredForEveryHundredthOfTheDay) {
  // Reading every hundredth through the clock seam; the quotient in double precision rounded
  // once to a single is the reference.
  for (std::int32_t n = 0; n < 24 * 60 * 60 * 100; n += 1) {
    const platform::ClockReading reading{
        static_cast<std::uint8_t>(n / 360000), static_cast<std::uint8_t>(n / 6000 % 60),
        static_cast<std::uint8_t>(n / 100 % 60), static_cast<std::uint8_t>(n % 100)};
    clock.Set(reading);
    const float expected = static_cast<float>(n / 100.0);
    const float got = TimeOfDay();
    if (got != expected) {
      ADD_FAILURE() << "hundredths " << n << ": " << got << " instead of " << expected;
      break;
    }
  }
}

TEST_F(RandomTest, VerseOfCountOneIsAlwaysOne) {
  for (std::uint32_t state = 0; state <= 0xFFFFFF; state += 0x1357) {
    SetGeneratorState(state);
    ASSERT_EQ(ChooseVerse(1), 1) << "state " << state;
  }
}

// The verse number is ((count x S) >> 24) + 1 for the state S after the draw, within 1..count.
void ExpectVerseInRangeForEveryCount(std::uint32_t drawnState) {
  // The state before the draw that leads to drawnState: the multiplier is odd, so the step is
  // a bijection; walk back with the multiplier's inverse modulo 2^24.
  constexpr std::uint64_t kInverse = [] {
    std::uint64_t inverse = 1;
    for (int i = 0; i < 5; ++i) inverse = inverse * (2 - 0xFD43FDULL * inverse) & 0xFFFFFF;
    return inverse;
  }();
  static_assert((kInverse * 0xFD43FDULL & 0xFFFFFF) == 1);
  const std::uint32_t before =
      static_cast<std::uint32_t>((drawnState + 0x1000000ULL - 0xC39EC3) * kInverse & 0xFFFFFF);
  for (std::int32_t count = 1; count <= 32767; ++count) {
    SetGeneratorState(before);
    const std::int16_t verse = ChooseVerse(static_cast<std::int16_t>(count));
    ASSERT_EQ(GeneratorState(), drawnState);
    const std::int64_t expected = ((static_cast<std::int64_t>(count) * drawnState) >> 24) + 1;
    ASSERT_EQ(verse, expected) << "count " << count << ", state " << drawnState;
    ASSERT_GE(verse, 1);
    ASSERT_LE(verse, count);
  }
}

TEST_F(RandomTest, VerseStaysWithinTheCountAtTheExtremeStates) {
  ExpectVerseInRangeForEveryCount(0);
  ExpectVerseInRangeForEveryCount(0xFFFFFF);
}

TEST_F(RandomTest, VerseStaysWithinTheCountForASampleOfStates) {
  std::mt19937 engine(20240601);
  std::uniform_int_distribution<std::uint32_t> states(0, 0xFFFFFF);
  for (int sample = 0; sample < 200; ++sample) {
    ExpectVerseInRangeForEveryCount(states(engine));
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace pellix
