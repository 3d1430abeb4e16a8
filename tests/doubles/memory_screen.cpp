#include "tests/doubles/memory_screen.h"

#include <algorithm>

#include "platform/cells.h"

namespace pellix::platform {

MemoryScreen::MemoryScreen(int columns, int rows, int cursorRow, int cursorColumn)
    : columns_(columns),
      rows_(rows),
      cells_(static_cast<std::size_t>(columns * rows)),
      knowsCursor_(cursorRow >= 0),
      cursorRow_(std::max(cursorRow, 0)),
      cursorColumn_(cursorColumn) {}

bool MemoryScreen::GetCursor(int& row, int& column) {
  if (!knowsCursor_) return false;
  row = cursorRow_;
  column = cursorColumn_;
  return true;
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
  while (!characters.empty() && column < columns_) {
    std::size_t length = CellCharacterLength(characters);
    if (column >= 0) CellAt(row, column) = {std::string(characters.substr(0, length)), attribute};
    characters.remove_prefix(length);
    ++column;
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
  --characterWrites_;
}

std::string MemoryScreen::RowText(int row) const {
  std::string text;
  for (int column = 0; column < columns_; ++column) text += At(row, column).character;
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace pellix::platform
