// Numeric fields: what the text of a field is worth, what each ReadInteger leaves in the
// channel for the next read, and the number steps from a working value to an integer.
#include "runtime/numeric_fields.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/text_input.h"
#include "tests/support/runtime_error.h"
#include "tests/support/temp_dir.h"

namespace pellix {
namespace {

struct Worth {
  std::string field;
  int value;  // the result, or the run-time error when `error` is set
  bool error = false;
};

constexpr bool kRaises = true;

TEST(ParseNumberTest, FieldsAndTheirValues) {
  const Worth cases[] = {
      // Nothing to read is 0, without an error.
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {".", 0},
      {"E5", 0},
      {"abc14", 0},
      {"\t \n", 0},
      // Whole numbers, and what is skipped.
      {"14", 14},
      {"\t14", 14},
      {" \n14", 14},
      {"+7", 7},
      {"-32768", -32768},
      {"32767", 32767},
      {"0032767", 32767},
      {"1 4", 14},
      {"- 5", -5},
      {"1\t2\n3\r4", 1234},
      {"14abc", 14},
      {"14 comment", 14},
      // Fractions round to the nearest whole number, halves to the even one.
      {"14.5", 14},
      {"15.5", 16},
      {"14.6", 15},
      {"-0.5", 0},
      {"-2.5", -2},
      {"-1.5", -2},
      {".5", 0},
      {"1.5", 2},
      {"32767.4999", 32767},
      {"-32768.5", -32768},
      // Exponents, with E or D.
      {"1E3", 1000},
      {"1e3", 1000},
      {"1D3", 1000},
      {"2.5d+1", 25},
      {"150E-1", 15},
      {"1E", 1},
      {"1E-400", 0},
      {"0.00001E5", 1},
      {"." + std::string(400, '0') + "1E10", 0},  // far below double precision: nothing
      {"0" + std::string(400, '0') + "1E-5", 0},
      // Out of range.
      {"32768", 6, kRaises},
      {"-32769", 6, kRaises},
      {"99999", 6, kRaises},
      {"32767.5", 6, kRaises},
      {"-32768.6", 6, kRaises},
      {"1E5", 6, kRaises},
      {"1E400", 6, kRaises},
      {std::string(400, '9'), 6, kRaises},
      {"1" + std::string(400, '0') + "E-1", 6, kRaises},
      {"." + std::string(10, '0') + "1E400", 6, kRaises},
      // Hexadecimal and octal: 16-bit patterns, longer ones as 32-bit patterns.
      {"&H1F", 31},
      {"&h1f", 31},
      {"&HFFFF", -1},
      {"&H8000", -32768},
      {"&H7FFF", 32767},
      {"&H0000FFFF", -1},
      {"&H10000", 6, kRaises},
      {"&HFFFFFFFF", -1},
      {"&HFFFF8000", -32768},
      {"&H7FFFFFFF", 6, kRaises},
      {"&H100000000", 6, kRaises},
      {"&17", 15},
      {"&O17", 15},
      {"&o177777", -1},
      {"&18", 1},
      {"&", 0},
      {"&H", 0},
      {"&HG", 0},
      {"& H1F", 0},  // nothing inside such a number is skipped
      // Type suffixes.
      {"14%", 14},
      {"-32768%", -32768},
      {"40000%", 13, kRaises},
      {"14.5%", 13, kRaises},
      {"&HFFFF%", -1},
      {"14&", 14},
      {"40000&", 6, kRaises},
      {"2147483647&", 6, kRaises},
      {"2147483648&", 13, kRaises},
      {"14.5&", 13, kRaises},
      {"14.5!", 14},
      {"15.5#", 16},
      {"14.5@", 14},
      {"922337203685477@", 6, kRaises},
      {"922337203685478@", 13, kRaises},
      {"-922337203685478@", 13, kRaises},
      {"1E400%", 6, kRaises},
      {"14.5 %", 13, kRaises},  // blanks inside a number: the suffix still follows it
  };
  for (const Worth& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.field));
    if (c.error) {
      EXPECT_RUNTIME_ERROR(ParseNumber(c.field), c.value);
    } else {
      EXPECT_EQ(ParseNumber(c.field), c.value);
    }
  }
}

// ============================================================================================
// ReadInteger on a channel
// ============================================================================================

class ReadIntegerTest : public ::testing::Test {
 protected:
  ReadIntegerTest() { dir.Enter(); }
  ~ReadIntegerTest() override { CloseAll(); }

  void Open(std::string_view bytes) {
    dir.Write("pelltext.dat", bytes);
    OpenInput("I", 1, "PELLTEXT.DAT");
  }

  testing::TempDir dir;
};

TEST_F(ReadIntegerTest, WhatEachReadLeavesBehind) {
  struct Case {
    std::string bytes;
    int first;
    std::string rest;  // the next line read after the first ReadInteger
  } cases[] = {
      {"14\r\nNEXT\r\n", 14, "NEXT"},
      {"  14  \r\nNEXT\r\n", 14, "NEXT"},
      {"\r\nNEXT\r\n", 0, "NEXT"},
      {"14   comment\r\nNEXT\r\n", 14, "comment"},
      {"14,150\r\nNEXT\r\n", 14, "150"},
      {"14 ,150\r\nNEXT\r\n", 14, "150"},
      {"1 4\r\nNEXT\r\n", 1, "4"},
      {"abc\r\nNEXT\r\n", 0, "NEXT"},
      {"\t14\r\nNEXT\r\n", 14, "NEXT"},
      {"14\rNEXT\r\n", 14, "NEXT"},
      {"14\nNEXT\r\n", 14, ""},  // a LF does not end the field; NEXT is in it and worth nothing
      {"14\n\rX\r\n", 14, ""},   // nor does a CR right behind a LF
      {std::string("1\0"
                   "4\r\nNEXT\r\n",
                   11),
       14, "NEXT"},
      {"14\x1a"
       "99\r\n",
       14, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    Open(c.bytes);
    EXPECT_EQ(ReadInteger(1), c.first);
    if (AtEndOfFile(1) == 0) {
      EXPECT_EQ(ReadLine(1), c.rest);
    } else {
      EXPECT_EQ(c.rest, "");
    }
    CloseAll();
  }
}

TEST_F(ReadIntegerTest, CommentAfterTheColourBecomesTheCount) {
  Open("14 comment\r\n150\r\n");
  EXPECT_EQ(ReadInteger(1), 14);
  EXPECT_EQ(ReadInteger(1), 0);
  EXPECT_EQ(ReadInteger(1), 150);
  EXPECT_EQ(AtEndOfFile(1), -1);
}

TEST_F(ReadIntegerTest, TwoNumbersOnOneLine) {
  Open("14,150\r\nfirst verse\r\n");
  EXPECT_EQ(ReadInteger(1), 14);
  EXPECT_EQ(ReadInteger(1), 150);
  EXPECT_EQ(ReadLine(1), "first verse");
}

TEST_F(ReadIntegerTest, NothingLeftAfterLeadingBlanks) {
  Open("14\r\n   ");
  EXPECT_EQ(ReadInteger(1), 14);
  EXPECT_RUNTIME_ERROR(ReadInteger(1), 62);
  EXPECT_RUNTIME_ERROR(ReadInteger(1), 62);
}

TEST_F(ReadIntegerTest, ConversionErrorLeavesTheFieldConsumed) {
  Open("99999 40000% 7\r\n14.5%,8\r\n");
  EXPECT_RUNTIME_ERROR(ReadInteger(1), 6);
  EXPECT_RUNTIME_ERROR(ReadInteger(1), 13);
  EXPECT_EQ(ReadInteger(1), 7);
  EXPECT_RUNTIME_ERROR(ReadInteger(1), 13);
  EXPECT_EQ(ReadInteger(1), 8);
}

TEST_F(ReadIntegerTest, ChannelCheckComesFirst) {
  EXPECT_RUNTIME_ERROR(ReadInteger(1), 52);
  EXPECT_RUNTIME_ERROR(ReadInteger(0), 52);
  EXPECT_RUNTIME_ERROR(ReadInteger(256), 52);
}

TEST(IntegerPartTest, RoundsTowardMinusInfinity) {
  const struct {
    WorkingValue value;
    WorkingValue expected;
  } cases[] = {{2.999L, 2}, {-0.5L, -1}, {7, 7},           {-2.5L, -3},
               {-7, -7},    {0.0L, 0},   {32767.9L, 32767}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.value));
    EXPECT_EQ(IntegerPart(c.value), c.expected);
  }
}

TEST(StoreIntegerTest, RoundsToNearestWithTiesToEven) {
  const struct {
    WorkingValue value;
    std::int16_t expected;
  } cases[] = {{1, 1},           {32767, 32767},    {0.5L, 0},          {1.5L, 2},    {2.5L, 2},
               {-0.5L, 0},       {-1.5L, -2},       {-2.5L, -2},        {2.4999L, 2}, {2.5001L, 3},
               {-32768, -32768}, {32767.4L, 32767}, {-32768.5L, -32768}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.value));
    EXPECT_EQ(StoreInteger(c.value), c.expected);
  }
}

TEST(StoreIntegerTest, ValuesBeyondSixteenBitsOverflow) {
  EXPECT_RUNTIME_ERROR(StoreInteger(32767.5L), 6);
  EXPECT_RUNTIME_ERROR(StoreInteger(-32769), 6);
  EXPECT_RUNTIME_ERROR(StoreInteger(1e30L), 6);
}

}  // namespace
}  // namespace pellix
