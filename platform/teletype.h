// The controlling terminal as a teletype, for a terminal that cannot place its cursor (TERM
// unset, empty or "dumb"): the console's text goes out as lines, in the order it is written,
// with no colours, no cursor moves and no clearing. Only the console's new lines become line
// ends; everything else that moves the cursor is left out.
#pragma once

#include <string>

#include "platform/screen.h"

namespace pellix::platform {

class Teletype final : public Screen {
 public:
  // lineEnd: what ends a line on this terminal ("\n" where the driver adds the CR).
  Teletype(int descriptor, int columns, int rows, const char* lineEnd)
      : descriptor_(descriptor), columns_(columns), rows_(rows), lineEnd_(lineEnd) {}
  ~Teletype() override { Send(); }
  Teletype(const Teletype&) = delete;
  Teletype& operator=(const Teletype&) = delete;

  Mode GetMode() override { return {columns_, rows_}; }
  // A teletype cannot tell.
  std::optional<Place> GetCursor() override { return std::nullopt; }
  void SetCursor(int row, int column) override;
  void SetCursorVisible(bool) override {}
  void WriteCharacters(int row, int column, std::string_view characters,
                       std::uint8_t attribute) override;
  // The character went out last: its marks follow it.
  void JoinMarks(int row, int column, std::string_view cell, std::string_view marks,
                 std::uint8_t attribute) override;
  // Only clearing blanks whole rows: a teletype has nothing to clear.
  void ClearRow(int, std::uint8_t) override {}
  void ScrollUp(int top, int bottom, int lines, std::uint8_t attribute) override;
  void Beep(int durationMs) override;
  void EndUpdate() override { Send(); }
  void Flush() override;

 private:
  void Send();
  void EndLine();

  int descriptor_;
  int columns_;
  int rows_;
  const char* lineEnd_;
  std::string buffer_;
  // Bytes are being written around the console (the report and the prompt): the console's
  // cursor moves are theirs, not lines of ours.
  bool around_ = false;
  // Nothing has gone out yet: the shell left the teletype on a fresh line.
  bool fresh_ = true;
  // Where the console's cursor stands after what has gone out.
  int row_ = 0;
  int column_ = 0;
};

}  // namespace pellix::platform
