// A screen kept in memory: a grid of cells with a cursor, its visibility and the tones asked
// for. The console model runs on it in unit tests exactly as on the terminal. A test double:
// it lives with the tests, outside the product library.
#pragma once

#include <string>
#include <vector>

#include "platform/screen.h"

namespace pellix::platform {

class MemoryScreen final : public Screen {
 public:
  struct Cell {
    // The bytes of one character: one byte, or UTF-8 with any marks that joined it; empty in
    // the second cell of a wide character.
    std::string character = " ";
    std::uint8_t attribute = 0x07;
  };
  struct Tone {
    int durationMs;
  };

  // A screen of the given size with the cursor at (row, column); a negative row: the screen
  // cannot tell where its cursor is.
  MemoryScreen(int columns, int rows, int cursorRow = 0, int cursorColumn = 0);

  Mode GetMode() override { return {columns_, rows_}; }
  std::optional<Place> GetCursor() override;
  void SetCursor(int row, int column) override;
  void SetCursorVisible(bool visible) override { cursorVisible_ = visible; }
  void WriteCharacters(int row, int column, std::string_view characters,
                       std::uint8_t attribute) override;
  void ClearRow(int row, std::uint8_t attribute) override;
  void ScrollUp(int top, int bottom, int lines, std::uint8_t attribute) override;
  void Beep(int durationMs) override { tones_.push_back({durationMs}); }

  // Fills a row with text from column 0, as if something had been on the screen before.
  void Fill(int row, std::string_view text, std::uint8_t attribute = 0x07);

  const Cell& At(int row, int column) const { return cells_[row * columns_ + column]; }
  // The characters of a row, trailing blanks removed.
  std::string RowText(int row) const;
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  bool cursorVisible() const { return cursorVisible_; }
  const std::vector<Tone>& tones() const { return tones_; }
  int characterWrites() const { return characterWrites_; }

 private:
  Cell& CellAt(int row, int column) { return cells_[row * columns_ + column]; }
  void Vacate(int row, int column);

  int columns_;
  int rows_;
  std::vector<Cell> cells_;
  bool knowsCursor_;
  int cursorRow_;
  int cursorColumn_;
  bool cursorVisible_ = true;
  std::vector<Tone> tones_;
  int characterWrites_ = 0;
};

}  // namespace pellix::platform
