// The screen as the console sees it: a grid of character cells with attribute bytes and a
// cursor, with just the operations the console performs. The controlling terminal carries
// them out as a full screen (terminal_screen.h) or as a teletype (teletype.h); the tests keep
// the cells in memory (tests/doubles/memory_screen.h). Rows and columns are 0-based here; the
// console model counts from 1.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellix::platform {

class Screen {
 public:
  struct Mode {
    int columns = 80;
    int rows = 24;
  };
  struct Place {
    int row = 0;  // 0-based
    int column = 0;
  };

  virtual ~Screen() = default;

  virtual Mode GetMode() = 0;
  // The cursor's place at start-up; none when the screen cannot tell.
  virtual std::optional<Place> GetCursor() = 0;
  virtual void SetCursor(int row, int column) = 0;
  virtual void SetCursorVisible(bool visible) = 0;
  // Characters in the console's code page (a valid UTF-8 sequence of a character at or above
  // U+00A0 is one character), drawn from (row, column) on in one attribute, each in its cells
  // (cells.h): a wide character in two, the second a continuation of the first; marks in the
  // cell of the character before them. A cell written over one half of a wide character blanks
  // the other half, which keeps its attribute.
  virtual void WriteCharacters(int row, int column, std::string_view characters,
                               std::uint8_t attribute) = 0;
  // Marks of width 0 join the character at (row, column), which the console drew there as
  // `cell` in `attribute` (the character and any marks it already has).
  virtual void JoinMarks(int row, int column, std::string_view cell, std::string_view marks,
                         std::uint8_t attribute) {
    std::string joined(cell);
    joined += marks;
    WriteCharacters(row, column, joined, attribute);
  }
  // The whole row blank in the attribute.
  virtual void ClearRow(int row, std::uint8_t attribute) = 0;
  // Whole rows top..bottom (inclusive) move up by lines; freed rows are blank in the attribute.
  // lines >= the region's height clears it.
  virtual void ScrollUp(int top, int bottom, int lines, std::uint8_t attribute) = 0;
  // The tone (the terminal's bell), then a pause of durationMs; none when it is 0.
  virtual void Beep(int durationMs) = 0;
  // One console operation is complete: what it drew may go to the device in one piece.
  virtual void EndUpdate() {}
  // Everything drawn so far reaches the device before bytes are written around the console;
  // those bytes start at the cursor's place in the device's own colours.
  virtual void Flush() {}
};

}  // namespace pellix::platform
