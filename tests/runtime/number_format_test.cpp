// The print format of numbers: the table of examples, and every kind of single checked against a
// second computation from the exact decimal value that the C library prints. Then a number as a
// print item: its sign blank and trailing blank count in the fit test, on the screen and in the
// redirected stream alike.
#include "runtime/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "runtime/console.h"
#include "tests/doubles/memory_output.h"
#include "tests/doubles/memory_screen.h"
#include "tests/support/number_format_reference.h"

namespace pellix {

using testing::ReferenceFormatNumber;
namespace {

struct Example {
  float value;
  const char* text;
};

const Example kExamples[] = {
    {0.0F, " 0"},
    {1.0F, " 1"},
    {150.0F, " 150"},
    {32767.0F, " 32767"},
    {1234567.0F, " 1234567"},
    {9999999.0F, " 9999999"},
    {10000000.0F, " 1E+07"},
    {12345678.0F, " 1.234568E+07"},
    {16777216.0F, " 1.677722E+07"},
    {-150.0F, "-150"},
    {0.5F, " .5"},
    {-0.5F, "-.5"},
    {1.5F, " 1.5"},
    {0.1F, " .1"},
    {2.0F / 3.0F, " .6666667"},
    {0.0000001F, " .0000001"},
    {0.00000015F, " 1.5E-07"},
    {0.01234567F, " 1.234567E-02"},
    {1E10F, " 1E+10"},
    // Beyond the examples: negative zero, the extremes of single precision (whose exponents
    // never reach three digits), fixed forms at their limits.
    {-0.0F, " 0"},
    {std::numeric_limits<float>::max(), " 3.402823E+38"},
    {std::numeric_limits<float>::min(), " 1.175494E-38"},
    {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
    {-1E-10F, "-1E-10"},
    {0.99999994F, " .9999999"},
    // Seven nines and an eighth digit of 5 or more carry to a single 1.
    {0.009999999776482582F, " .01"},
    {9.999999747378752E-6F, " .00001"},
    {99999997952.0F, " 1E+11"},
    {9999999.5F, " 1E+07"},
    {123456.7F, " 123456.7"},
    {1.25E-5F, " .0000125"},
};

TEST(FormatNumberTest, Examples) {
  for (const Example& example : kExamples) {
    SCOPED_TRACE(::testing::Message() << "value " << static_cast<double>(example.value));
    EXPECT_EQ(FormatNumber(example.value), example.text);
  }
}

TEST(FormatNumberTest, InfinitiesAndNotANumberAreNamed) {
  EXPECT_EQ(FormatNumber(std::numeric_limits<float>::infinity()), " INF");
  EXPECT_EQ(FormatNumber(-std::numeric_limits<float>::infinity()), "-INF");
  EXPECT_EQ(FormatNumber(std::numeric_limits<float>::quiet_NaN()), " NAN");
}

float FromBits(std::uint32_t bits) {
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::uint32_t BitsOf(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Compares one value; returns false (after one failure) so that a broken build stops early.
bool MatchesReference(float value) {
  if (value == 0 || !std::isfinite(value)) return true;
  const std::string expected = ReferenceFormatNumber(value);
  const std::string got = FormatNumber(value);
  if (got == expected) return true;
  ADD_FAILURE() << "bits 0x" << std::hex << BitsOf(value) << " (" << std::dec
                << static_cast<double>(value) << "): \"" << got << "\" instead of \"" << expected
                << "\"";
  return false;
}

TEST(FormatNumberTest, ReferenceAgreesWithTheExamples) {
  for (const Example& example : kExamples) {
    if (example.value == 0) continue;
    SCOPED_TRACE(::testing::Message() << "value " << static_cast<double>(example.value));
    EXPECT_EQ(ReferenceFormatNumber(example.value), example.text);
  }
}

TEST(FormatNumberTest, RandomSinglesOfEveryExponentAndSign) {
  std::mt19937 engine(1989);
  std::uniform_int_distribution<std::uint32_t> patterns;
  for (int sample = 0; sample < 1'000'000; ++sample) {
    if (!MatchesReference(FromBits(patterns(engine)))) return;
  }
}

TEST(FormatNumberTest, DenormalsAndTheSmallestNormals) {
  for (std::uint32_t bits = 1; bits < 0x00900000; bits += 97) {
    if (!MatchesReference(FromBits(bits))) return;
  }
}

// Around every power of ten, where the form and the carry rule change.
TEST(FormatNumberTest, NeighboursOfPowersOfTen) {
  for (int power = -45; power <= 38; ++power) {
    const float centre = std::strtof(("1e" + std::to_string(power)).c_str(), nullptr);
    const std::uint32_t bits = BitsOf(centre);
    for (std::uint32_t offset = 0; offset <= 4000; ++offset) {
      if (bits > offset && !MatchesReference(FromBits(bits - offset))) return;
      if (!MatchesReference(-FromBits(bits + offset))) return;
    }
  }
}

// Whole numbers up to 2^24 (counts live there), and singles with fractions between them.
TEST(FormatNumberTest, WholeNumbersAndTheirFractionsUpToTwoToTheTwentyFour) {
  for (std::int32_t whole = 1; whole <= 16777216; whole += 37) {
    if (!MatchesReference(static_cast<float>(whole))) return;
  }
  for (std::uint32_t bits = BitsOf(1.0F); bits <= BitsOf(16777216.0F); bits += 1009) {
    if (!MatchesReference(FromBits(bits))) return;
  }
}

// ============================================================================================
// PrintNumber
// ============================================================================================

TEST(PrintNumberTest, TotalLineRedirected) {
  platform::MemoryOutput output;
  AttachConsole(nullptr, &output);
  consoleState.outputRedirected = true;
  PrintText("Total verses found in PELLTEXT.DAT are");
  PrintNumber(150);
  PrintNumber(-0.5f);
  EXPECT_EQ(output.bytes(), "Total verses found in PELLTEXT.DAT are 150 \r\n-.5 \r\n");
}

TEST(PrintNumberTest, ItemThatDoesNotFitStartsTheNextRow) {
  struct Case {
    int column;  // 1-based column of the cursor before the number
    int row;     // 0-based row where " 150 " lands
  };
  for (const Case& c : {Case{76, 0}, Case{77, 1}}) {
    SCOPED_TRACE(c.column);
    platform::MemoryOutput output;
    platform::MemoryScreen screen(80, 25, 0, c.column - 1);
    AttachConsole(&screen, &output);
    InitConsole();
    PrintNumber(150);
    EXPECT_EQ(screen.RowText(c.row).substr(c.row == 0 ? c.column - 1 : 0), " 150");
    EXPECT_EQ(consoleState.cursorRow, c.row + 2);
    EXPECT_EQ(consoleState.cursorColumn, 1);
  }
}

TEST(PrintNumberTest, ItemThatDoesNotFitInTheStreamStartsTheNextLine) {
  platform::MemoryOutput output;
  AttachConsole(nullptr, &output);
  consoleState.outputRedirected = true;
  const std::string item(76, 'x');
  PrintText(item);
  PrintNumber(150);
  EXPECT_EQ(output.bytes(), item + "\r\n 150 \r\n");
}

}  // namespace
}  // namespace pellix
