/*
 * Turns console bytes into screen cells and terminal-safe UTF-8. Decode accepts a UTF-8 sequence
 * only for a real character at or above U+00A0; any other byte counts as one code-page byte.
 * CellCharacterLength and CharacterWidth build on Decode. NextCell groups a character with the
 * zero-width marks after it. AppendGlyphs walks those cells and writes each byte as itself, as its
 * UTF-8 sequence, or as its code page 437 glyph from a table built once. ShownAsGlyphs runs
 * AppendGlyphs between tabs with no cell limit.
 */
#include "platform/cells.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string>

namespace pellix::platform {

namespace {

// Code page 437 as Unicode, the control range included as its glyphs.
constexpr char16_t kCp437[256] = {
    u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
    u' ',      u'!',      u'"',      u'#',      u'$',      u'%',      u'&',      u'\'',
    u'(',      u')',      u'*',      u'+',      u',',      u'-',      u'.',      u'/',
    u'0',      u'1',      u'2',      u'3',      u'4',      u'5',      u'6',      u'7',
    u'8',      u'9',      u':',      u';',      u'<',      u'=',      u'>',      u'?',
    u'@',      u'A',      u'B',      u'C',      u'D',      u'E',      u'F',      u'G',
    u'H',      u'I',      u'J',      u'K',      u'L',      u'M',      u'N',      u'O',
    u'P',      u'Q',      u'R',      u'S',      u'T',      u'U',      u'V',      u'W',
    u'X',      u'Y',      u'Z',      u'[',      u'\\',     u']',      u'^',      u'_',
    u'`',      u'a',      u'b',      u'c',      u'd',      u'e',      u'f',      u'g',
    u'h',      u'i',      u'j',      u'k',      u'l',      u'm',      u'n',      u'o',
    u'p',      u'q',      u'r',      u's',      u't',      u'u',      u'v',      u'w',
    u'x',      u'y',      u'z',      u'{',      u'|',      u'}',      u'~',      u'\u2302',
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',
};

// Built on the first call as a function-local static. Each entry is the char16_t value re-encoded
// by EncodeUtf8, so it takes 1 to 3 bytes.
const std::array<std::string, 256>& GlyphTable() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> glyphs;
    for (int byte = 0; byte < 256; ++byte) glyphs[byte] = EncodeUtf8(kCp437[byte]);
    return glyphs;
  }();
  return table;
}

// Continuation bytes have the bit pattern 10xxxxxx.
bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The length of the UTF-8 character at the start of bytes and its code point, or 1 (and no
// code point) for a byte that stands for itself.
std::size_t Decode(std::string_view bytes, char32_t& code) {
  // code stays 0 whenever the bytes stand for themselves; CharacterWidth tests the returned length
  // rather than code.
  code = 0;
  if (bytes.empty()) return 0;
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length;
  char32_t value;
  // C0 and C1 are left out because they could only start overlong two-byte forms. F5 and above are
  // left out because they would pass U+10FFFF. ASCII and stray continuation bytes fall to the last
  // branch.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 1;
  }
  // A sequence cut short by the end of the view counts as a single byte.
  if (bytes.size() < length) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if (!IsContinuation(next)) return 1;
    value = (value << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters; U+0080 to U+009F
  // are the C1 controls, which must never reach a terminal as such.
  constexpr char32_t kLeast[] = {0, 0, 0xA0, 0x800, 0x10000};
  // kLeast is indexed by length 2 to 4. For example, C2 80 decodes to 0x80, which is below 0xA0,
  // so the C2 becomes one code-page byte. E0 80 80 decodes to 0, which is below 0x800, and is
  // rejected as overlong.
  if (value < kLeast[length]) return 1;
  if (value >= 0xD800 && value <= 0xDFFF) return 1;
  if (value > 0x10FFFF) return 1;
  code = value;
  return length;
}

}  // namespace

std::size_t CellCharacterLength(std::string_view bytes) {
  char32_t code;
  return Decode(bytes, code);
}

int CharacterWidth(std::string_view bytes) {
  char32_t code;
  // A length of 1 or less means a code-page byte or an empty view.
  if (Decode(bytes, code) <= 1) return bytes.empty() ? 0 : 1;
  // utf8proc never answers more than 2 for a character; the clamp keeps the cell rules whole.
  return std::clamp(utf8proc_charwidth(static_cast<utf8proc_int32_t>(code)), 0, 2);
}

CellText NextCell(std::string_view bytes) {
  // Width 1 is kept even for empty input, so the struct's width stays within 1 or 2.
  if (bytes.empty()) return {0, 1};
  std::size_t length = 0;
  int width = CharacterWidth(bytes);
  // When the first character is a mark, length stays 0, so the loop below swallows that mark too.
  // For example, CC 81 followed by 'e' gives {2, 1}, while 'e' followed by CC 81 gives {3, 1}.
  if (width != 0) length = CellCharacterLength(bytes);
  // Code-page bytes always have width 1, so only UTF-8 marks are ever absorbed here.
  while (length < bytes.size() && CharacterWidth(bytes.substr(length)) == 0) {
    length += CellCharacterLength(bytes.substr(length));
  }
  return {length, std::max(width, 1)};
}

std::string_view Cp437Glyph(std::uint8_t byte) {
  return GlyphTable()[byte];
}

int AppendGlyphs(std::string& out, std::string_view characters, int limit, bool& multiByte) {
  int cells = 0;
  while (!characters.empty()) {
    const CellText cell = NextCell(characters);
    // The first cell that would overflow ends the output, even if narrower cells come after it.
    if (cells + cell.width > limit) break;
    std::string_view text = characters.substr(0, cell.length);
    // Width 0 here only happens for a cell that starts with a mark, so the mark is drawn on a
    // blank.
    if (CharacterWidth(text) == 0) out += ' ';
    while (!text.empty()) {
      const std::size_t length = CellCharacterLength(text);
      const auto byte = static_cast<unsigned char>(text.front());
      // A length above 1 only occurs for decoded characters at or above U+00A0, so no C1 control
      // is written raw.
      if (length > 1) {
        out.append(text.substr(0, length));
        multiByte = true;
      } else if (byte >= 0x20 && byte < 0x7F) {
        out += static_cast<char>(byte);
      } else {
        out.append(Cp437Glyph(byte));
      }
      text.remove_prefix(length);
    }
    characters.remove_prefix(cell.length);
    cells += cell.width;
  }
  return cells;
}

// Each tab-separated piece is decoded on its own, so a mark right after a tab starts a new cell on
// a blank. multiByte is not used here.
std::string ShownAsGlyphs(std::string_view text) {
  std::string out;
  for (;;) {
    const std::size_t tab = text.find('\t');
    bool multiByte = false;
    // When no tab is found, substr(0, npos) takes the rest of the text.
    AppendGlyphs(out, text.substr(0, tab), std::numeric_limits<int>::max(), multiByte);
    if (tab == std::string_view::npos) return out;
    out += '\t';
    text.remove_prefix(tab + 1);
  }
}

// For example, 0xE9 encodes as C3 A9: 0xE9 >> 6 is 3, giving C3, and 0xE9 & 0x3F is 0x29, giving
// A9.
std::string EncodeUtf8(std::uint32_t code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

}  // namespace pellix::platform
