/*
 * Keeps a row-major grid of columns times rows cells, each holding a character's bytes and
 * attribute, with a cursor the console can read and move. WriteCharacters splits text into cells
 * with NextCell, stops at the right edge and vacates any half of a wide character it overwrites.
 * ClearRow and ScrollUp fill with blanks in the given attribute. Fill draws earlier content
 * without counting as a console write, and RowText reads a row back.
 */
#include "tests/doubles/memory_screen.h"

#include <algorithm>

#include "platform/cells.h"

namespace pellix::platform {

// A negative cursor row is kept as row 0 but makes GetCursor report no position for the screen's
// whole life.
MemoryScreen::MemoryScreen(int columns, int rows, int cursorRow, int cursorColumn)
    : columns_(columns),
      rows_(rows),
      cells_(static_cast<std::size_t>(columns * rows)),
      knowsCursor_(cursorRow >= 0),
      cursorRow_(std::max(cursorRow, 0)),
      cursorColumn_(cursorColumn) {}

std::optional<Screen::Place> MemoryScreen::GetCursor() {
  if (!knowsCursor_) return std::nullopt;
  return Place{cursorRow_, cursorColumn_};
}

// A placement outside the screen fails and leaves the cursor where it was.
void MemoryScreen::SetCursor(int row, int column) {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return;
  cursorRow_ = row;
  cursorColumn_ = column;
}

void MemoryScreen::WriteCharacters(int row, int column, std::string_view characters,
                                   std::uint8_t attribute) {
  ++characterWrites_;
  if (row < 0 || row >= rows_) return;
  while (!characters.empty()) {
    const CellText cell = NextCell(characters);
    // A character that would cross the right edge ends the write, and nothing after it is drawn.
    if (column + cell.width > columns_) break;
    std::string text(characters.substr(0, cell.length));
    // A zero-width character, such as a lone combining mark, is stored after a space that gives it
    // a base.
    if (CharacterWidth(text) == 0) text.insert(0, " ");
    if (column >= 0) {
      for (int part = column; part < column + cell.width; ++part) Vacate(row, part);
      CellAt(row, column) = {text, attribute};
      if (cell.width == 2) CellAt(row, column + 1) = {"", attribute};
    }
    characters.remove_prefix(cell.length);
    column += cell.width;
  }
}

// A cell about to be written that holds one half of a wide character: the other half becomes
// a blank in the character's attribute.
void MemoryScreen::Vacate(int row, int column) {
  if (CellAt(row, column).character.empty() && column > 0) {
    CellAt(row, column - 1).character = " ";
  } else if (column + 1 < columns_ && CellAt(row, column + 1).character.empty()) {
    CellAt(row, column + 1).character = " ";
  }
}

void MemoryScreen::ClearRow(int row, std::uint8_t attribute) {
  if (row < 0 || row >= rows_) return;
  for (int column = 0; column < columns_; ++column) CellAt(row, column) = {" ", attribute};
}

void MemoryScreen::ScrollUp(int top, int bottom, int lines, std::uint8_t attribute) {
  const Cell blank{" ", attribute};
  for (int row = top; row <= bottom; ++row) {
    for (int column = 0; column < columns_; ++column) {
      int source = row + lines;
      CellAt(row, column) = source <= bottom ? At(source, column) : blank;
    }
  }
}

void MemoryScreen::Fill(int row, std::string_view text, std::uint8_t attribute) {
  WriteCharacters(row, 0, text, attribute);
  // This takes back the count WriteCharacters added.
  --characterWrites_;
}

std::string MemoryScreen::RowText(int row) const {
  std::string text;
  for (int column = 0; column < columns_; ++column) text += At(row, column).character;
  // On an all-blank row, npos + 1 wraps to 0, so the whole string is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace pellix::platform
