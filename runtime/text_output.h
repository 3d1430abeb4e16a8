// Plain text on the standard handles, for programs that write lines rather than drive the
// console: standard output and standard error as byte streams, all of standard input, and how
// wide the terminal behind standard output is. Also the console's own view of a byte string:
// which bytes make one character, and the glyphs it shows for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pellix {

// A failed write is remembered, not raised: the program decides at its end what it means.
void WriteOutput(std::string_view text);
void WriteErrorOutput(std::string_view text);
// errno of the first failed write to standard output; 0 when none failed.
int OutputFailure();
// The host's own words for an errno, for a message that ends a program.
std::string SystemErrorText(int error);

// All of standard input, or its first `limit` bytes; a failed read is a run-time error.
std::string ReadAllInput(std::size_t limit = SIZE_MAX);

bool InputIsTerminal();
bool OutputIsTerminal();
// Columns of the terminal on standard output; 0 when it is no terminal or cannot say.
int OutputColumns();

// Bytes of the character at the start of `bytes`: a valid UTF-8 sequence of a character the
// console shows as one, else 1.
std::size_t CharacterLength(std::string_view bytes);
// The bytes as the console shows them, in UTF-8: every byte that is not part of such a
// character becomes its code page 437 glyph, so that no control reaches the terminal.
std::string GlyphText(std::string_view bytes);

}  // namespace pellix
