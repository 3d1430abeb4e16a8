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
    EXPECT_EQ(CellCharacterLength(glyph), glyph.size());  // one character
    EXPECT_EQ(CharacterWidth(glyph), 1);                  // in one cell
    const auto first = static_cast<unsigned char>(glyph[0]);
    EXPECT_TRUE((first >= 0x20 && first < 0x7F) || glyph.size() > 1) << glyph;
  }
}

TEST(CharacterWidth, AsTerminalsDrawThem) {
  struct Case {
    std::string bytes;
    int width;
  };
  const Case cases[] = {
      {"a", 1},
      {"\x01", 1},              // a byte of the code page: its glyph
      {"\xB3", 1},              // likewise, not UTF-8
      {"\xC3\xA9", 1},          // é
      {"\xE4\xB8\xAD", 2},      // 中
      {"\xEA\xB0\x80", 2},      // 가
      {"\xEF\xBC\xA1", 2},      // fullwidth A
      {"\xF0\x9F\x98\x80", 2},  // 😀
      {"\xCC\x81", 0},          // combining acute accent
      {"\xE2\x80\x8D", 0},      // zero-width joiner
      {"\xC2\x9B", 1},          // a C1 control's bytes stand alone, one cell each
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(CharacterWidth(c.bytes), c.width);
  }
}

TEST(NextCell, ACharacterWithTheMarksAfterIt) {
  struct Case {
    std::string bytes;
    std::size_t length;
    int width;
  };
  const Case cases[] = {
      {"ab", 1, 1},
      {"e\xCC\x81\xCC\xA3x", 5, 1},        // e with two marks
      {"\xE4\xB8\xAD\xCC\x81x", 5, 2},     // a wide character keeps its marks
      {"\xCC\x81\xCC\x80x", 4, 1},         // marks alone: on a blank, one cell
      {"\xB3\xCC\x81", 3, 1},              // a code page byte takes marks too
      {"\xE4\xB8\xAD\xE6\x96\x87", 3, 2},  // two wide characters, two cells
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    const CellText cell = NextCell(c.bytes);
    EXPECT_EQ(cell.length, c.length);
    EXPECT_EQ(cell.width, c.width);
  }
}

TEST(AppendGlyphs, CountsCellsAndNeverSplitsAWideCharacter) {
  struct Case {
    std::string characters;
    int limit;
    std::string out;
    int cells;
  };
  const Case cases[] = {
      {"abc", 2, "ab", 2},
      {"a\xE4\xB8\xAD", 2, "a", 1},  // half of 中 would not fit
      {"a\xE4\xB8\xAD", 3, "a\xE4\xB8\xAD", 3},
      {"\xCC\x81", 1, " \xCC\x81", 1},                   // a mark alone, on a blank
      {"e\xCC\x81\x01", 2, "e\xCC\x81\xE2\x98\xBA", 2},  // é, then the smiley
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.characters));
    std::string out;
    bool multiByte = false;
    EXPECT_EQ(AppendGlyphs(out, c.characters, c.limit, multiByte), c.cells);
    EXPECT_EQ(out, c.out);
  }
}

// Outside text on a terminal: every control (C0, ESC, DEL, C1 raw or UTF-8 encoded) as its
// glyph, tabs kept, characters as they are.
TEST(ShownAsGlyphs, NoByteActsAsAControlButTab) {
  const struct Case {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain text", "plain text"},
      {"x\x1b]0;PWN\a\x1b[2J", "x\u2190]0;PWN\u2022\u2190[2J"},
      {"a\tb\t", "a\tb\t"},
      {"\r\n\x7f", "\u266A\u25D9\u2302"},
      {"\x9b\xc2\x9b", "\u00A2\u252C\u00A2"},  // C1 CSI raw, then UTF-8 encoded
      {"caf\xc3\xa9 \xe4\xb8\xad", "caf\u00E9 \u4E2D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(ShownAsGlyphs(c.text), c.shown);
  }
}

}  // namespace
}  // namespace pellix::platform
