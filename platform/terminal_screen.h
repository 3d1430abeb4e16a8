// The controlling terminal as a full screen: every cell is drawn at an explicit place in
// explicit colours, and the terminal interprets none of the program's bytes. These are all the
// sequences sent (ESC = 0x1B, CSI = ESC [):
//
//   CSI 6n          asks where the cursor is; the answer is CSI row ; column R
//   CSI c           asks for the device attributes; sent right after CSI 6n, its answer
//                   CSI ? ... c marks the end of the replies (no position before it: no answer)
//   CSI r ; c H     cursor to row r, column c (1-based); CSI r H for column 1, CSI H for 1,1
//   CSI t ; b r     scroll region rows t..b, set only around a scroll and reset by CSI r in the
//                   same write (either one also puts the cursor at 1,1)
//   CSI p ; ... m   colours: 0 reset, 30-37 and 90-97 foreground, 40-47 background,
//                   5 blink on, 25 blink off
//   CSI ? 25 l      hides the cursor while the program runs; CSI ? 25 h shows it again
//   CR, LF          to column 1 and to the next row; LF on the region's last row scrolls it
//   BEL             the tone
//
// Each update is built in one buffer and written with one write, with SIGHUP and SIGTERM held
// back while it goes out, so that an ending signal always finds the terminal between sequences.
// The one restore routine (terminal_device.h) puts the terminal right at every end: the normal
// one, exit(), and the two signals.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace pellix::platform {

class TerminalScreen final : public Screen {
 public:
  // lineEnd: what ends a line on this terminal ("\n" where the driver adds the CR); noColour:
  // colours are left out (NO_COLOR), blink is kept.
  TerminalScreen(int descriptor, int columns, int rows, const char* lineEnd, bool noColour)
      : descriptor_(descriptor),
        columns_(columns),
        rows_(rows),
        lineEnd_(lineEnd),
        noColour_(noColour),
        shapes_(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows)) {}
  ~TerminalScreen() override { Send(); }
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  Mode GetMode() override { return {columns_, rows_}; }
  bool GetCursor(int& row, int& column) override;
  void SetCursor(int row, int column) override;
  void SetCursorVisible(bool visible) override;
  void WriteCharacters(int row, int column, std::string_view characters,
                       std::uint8_t attribute) override;
  void ClearRow(int row, std::uint8_t attribute) override;
  void ScrollUp(int top, int bottom, int lines, std::uint8_t attribute) override;
  void Beep(int durationMs) override;
  void EndUpdate() override { Send(); }
  void Flush() override;

 private:
  static constexpr int kUnknown = -2;        // what the terminal shows is not known
  static constexpr int kDefaultColour = -1;  // the terminal's attributes are reset

  // A row freed by a scroll still owes its blanks from column `from` on; they are written
  // when it is clear which of them text does not cover.
  struct OwedBlanks {
    int row;
    int from;
    std::uint8_t attribute;
  };

  void Send();
  static std::size_t RegionReset(std::array<char, 32>& bytes, int row, int column);
  void MoveTo(int row, int column);
  void SetAttribute(std::uint8_t attribute);
  void Draw(int row, int column, std::string_view characters, std::uint8_t attribute);
  void DrawBlank(int row, int column, std::uint8_t attribute);
  void NoteShapes(int row, int column, std::string_view characters, bool multiByte,
                  std::uint8_t attribute);
  void ClearRegion(int top, int bottom, std::uint8_t attribute);
  void SetRegion(int top, int bottom);
  void PayBlanks(OwedBlanks& owed, int upTo);
  void PayAllBlanks();
  void NoteCursor();
  std::string ResumeBytes();

  int descriptor_;
  int columns_;
  int rows_;
  const char* lineEnd_;
  bool noColour_;
  // Bytes are being written around the console (the report and the prompt): the console's
  // cursor moves only follow where they leave the terminal's cursor.
  bool around_ = false;
  std::string buffer_;
  // Where the terminal's cursor will be once the buffer is written; kUnknown when not known.
  int row_ = kUnknown;
  int column_ = kUnknown;
  int attribute_ = kUnknown;
  bool regionInBuffer_ = false;
  int regionTop_ = 0;
  int regionBottom_ = 0;
  std::vector<OwedBlanks> owed_;
  // What each cell holds, as far as a cell written over half of a wide character must know.
  enum class Shape : std::uint8_t { kNarrow, kWide, kContinuation };
  struct CellShape {
    Shape shape = Shape::kNarrow;
    std::uint8_t attribute = 0x07;
  };
  std::vector<CellShape> shapes_;
  CellShape& ShapeAt(int row, int column) {
    return shapes_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                   static_cast<std::size_t>(column)];
  }
  // The console's cursor.
  int wantedRow_ = 0;
  int wantedColumn_ = 0;
  bool hidden_ = false;
  // The terminal's cursor after the last write.
  int sentRow_ = kUnknown;
  int sentColumn_ = kUnknown;
  // What the terminal showed when the buffer was begun: the buffer's bytes take it as given.
  int startRow_ = kUnknown;
  int startColumn_ = kUnknown;
  int startAttribute_ = kUnknown;
  // The console drew or placed its cursor: only then is the terminal's cursor placed at the end,
  // since another program (pellix2 | cat) may be writing to the same terminal.
  bool placed_ = false;
};

}  // namespace pellix::platform
