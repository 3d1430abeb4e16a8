// How the console's bytes fall into screen cells. A string holds one character per byte in the
// PC code page, except that a valid UTF-8 sequence of a character at or above U+00A0 is one
// character, so that verse files written in UTF-8 show as they were typed. A byte of the code
// page takes one cell; a UTF-8 character takes as many as terminals draw it (Unicode's width,
// from utf8proc): two for the wide characters of Chinese, Japanese, Korean and most emoji, none
// for a combining mark, which joins the character before it in that character's cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pellix::platform {

// Bytes of the character that fills the cell at the start of bytes: 2 to 4 for a valid UTF-8
// sequence of a character at or above U+00A0, else 1. 0 for an empty string.
std::size_t CellCharacterLength(std::string_view bytes);

// Cells taken by the character at the start of bytes: 1 for a byte of the code page, 0, 1 or 2
// for a UTF-8 character. 0 for an empty string.
int CharacterWidth(std::string_view bytes);

// What fills one cell (or the two of a wide character): a character with the marks of width 0
// that follow it. A cell that starts with marks, with no character of its own, is drawn on a
// blank and takes one cell.
struct CellText {
  std::size_t length;  // bytes; 0 for an empty string
  int width;           // 1 or 2
};
CellText NextCell(std::string_view bytes);

// The code page 437 glyph of a byte as UTF-8: printable ASCII as it is, the smileys and arrows
// for 0x01-0x1F, the house for 0x7F, the accented letters, box drawing and Greek above; NUL is
// a blank. Never a control code.
std::string_view Cp437Glyph(std::uint8_t byte);

// Appends the glyphs of at most `limit` cells of `characters` to `out`, so that no byte goes out
// as a control: printable ASCII as it is, a UTF-8 character as it is (multiByte then becomes
// true), any other byte as its code page 437 glyph, marks with no character before them after a
// blank. A wide character that would not fit whole is left out with all that follows it.
// Returns the cells appended.
int AppendGlyphs(std::string& out, std::string_view characters, int limit, bool& multiByte);

// Text from outside the console (the NO87 text) as it goes to a terminal: each byte shown as
// the console shows it (AppendGlyphs), so that none acts as a control, except that a tab stays
// a tab.
std::string ShownAsGlyphs(std::string_view text);

// A code point as UTF-8.
std::string EncodeUtf8(std::uint32_t code);

}  // namespace pellix::platform
