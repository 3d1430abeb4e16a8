// How bytes fall into cells, and the glyphs that stand for the bytes a terminal would obey.
#include "platform/cells.h"

#include <gtest/gtest.h>

#include <string>

namespace pellix::platform {
namespace {

TEST(CellCharacterLength, Utf8CharactersFromNoBreakSpaceOn) {
  struct Case {
    std::string bytes;
    std::size_t length;
  };
  const Case cases[] = {
      {"a", 1},
      {"\xC2\xA0", 2},          // U+00A0, the first that counts
      {"\xC2\x9B", 1},          // U+009B, a C1 control: its bytes stand alone
      {"\xC2\x85", 1},          // U+0085
      {"\xC3\xA9x", 2},         // é
      {"\xE2\x80\x9C", 3},      // “
      {"\xF0\x9F\x98\x80", 4},  // U+1F600
      {"\xC0\xAF", 1},          // overlong
      {"\xE0\x80\xAF", 1},      // overlong
      {"\xED\xA0\x80", 1},      // surrogate
      {"\xF4\x90\x80\x80", 1},  // past U+10FFFF
      {"\xE2\x80", 1},          // cut short
      {"\xE2(\x9C", 1},         // not a continuation
      {"\x80", 1},
      {"\xFF", 1},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(CellCharacterLength(c.bytes), c.length);
  }
}

TEST(Cp437Glyph, KnownGlyphs) {
  EXPECT_EQ(Cp437Glyph(0x00), " ");
  EXPECT_EQ(Cp437Glyph(0x01), "\u263A");
  EXPECT_EQ(Cp437Glyph(0x1B), "\u2190");
  EXPECT_EQ(Cp437Glyph('A'), "A");
  EXPECT_EQ(Cp437Glyph(0x7F), "\u2302");
  EXPECT_EQ(Cp437Glyph(0x80), "\u00C7");
  EXPECT_EQ(Cp437Glyph(0x9B), "\u00A2");
  EXPECT_EQ(Cp437Glyph(0xB3), "\u2502");
  EXPECT_EQ(Cp437Glyph(0xE1), "\u00DF");
  EXPECT_EQ(Cp437Glyph(0xFF), "\u00A0");
}

TEST(Cp437Glyph, NoByteBecomesAControl) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const std::string glyph(Cp437Glyph(static_cast<std::uint8_t>(byte)));
    ASSERT_FALSE(glyph.empty());
    EXPECT_EQ(CellCharacterLength(glyph), glyph.size());  // one character, one cell
    const auto first = static_cast<unsigned char>(glyph[0]);
    EXPECT_TRUE((first >= 0x20 && first < 0x7F) || glyph.size() > 1) << glyph;
  }
}

}  // namespace
}  // namespace pellix::platform
