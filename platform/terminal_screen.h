// The controlling terminal as a full screen: every cell is drawn at an explicit place in
// explicit colours, and the terminal interprets none of the program's bytes. These are all the
// sequences sent (ESC = 0x1B, CSI = ESC [):
//
//   CSI 6n          asks where the cursor is; the answer is CSI row ; column R
//   CSI c           asks for the device attributes; sent right after CSI 6n, its answer
//                   CSI ? ... c marks the end of the replies (no position before it: no answer)
//   CSI r ; c H     cursor to row r, column c (1-based); CSI r H for column 1, CSI H for 1,1
//   CSI t ; b r     scroll region rows t..b, set only around a scroll and reset by CSI r in the
//                   same update (either one also puts the cursor at 1,1)
//   CSI p ; ... m   colours: 0 reset, 30-37 and 90-97 foreground, 40-47 background,
//                   5 blink on, 25 blink off
//   CSI ? 25 l      hides the cursor while the program runs; CSI ? 25 h shows it again
//   CR, LF          to column 1 and to the next row; LF on the region's last row scrolls it
//   BEL             the tone
//
// A terminal taller than the screen shows it in its bottom rows: nothing is drawn above them,
// and a scroll of the screen's rows from its top takes the rows above along (the region starts
// at the terminal's top row), so that old lines go up into the terminal's scrollback. A wider
// terminal shows it in its leftmost columns.
//
// Each update is built in one buffer and goes out in one write; an update that scrolled takes a
// second, the region reset and the cursor's place, written from memory of its own so that
// sending never needs memory. While an update goes out the ending signals (SIGHUP, SIGTERM) and
// the stopping ones (SIGTSTP, SIGTTIN, SIGTTOU) are held back, so that they always find the
// terminal between sequences. The one restore routine (terminal_device.h) puts the terminal
// right at every end (the normal one, exit(), the two ending signals) and before every stop.
#pragma once

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace pellix::platform {

class TerminalScreen final : public Screen {
 public:
  // columns, rows: the screen's size; firstRow: the terminal's row (0-based) that shows the
  // screen's top row, past 0 on a terminal taller than the screen. lineEnd: what ends a line on
  // this terminal ("\n" where the driver adds the CR); noColour: colours are left out
  // (NO_COLOR), blink is kept.
  TerminalScreen(int descriptor, int columns, int rows, int firstRow, const char* lineEnd,
                 bool noColour)
      : descriptor_(descriptor),
        columns_(columns),
        rows_(rows),
        firstRow_(firstRow),
        lineEnd_(lineEnd),
        noColour_(noColour),
        shapes_(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows)) {}
  ~TerminalScreen() override { Send(); }
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  Mode GetMode() override { return {columns_, rows_}; }
  std::optional<Place> GetCursor() override;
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
  // What the terminal shows is not known. Far below every row, since rows above the screen on a
  // taller terminal count from -1 down.
  static constexpr int kUnknown = std::numeric_limits<int>::min();
  static constexpr int kDefaultColour = -1;  // the terminal's attributes are reset

  // A place in the screen's rows and columns (0-based); either one kUnknown when not known.
  struct Place {
    int row = kUnknown;
    int column = kUnknown;
    bool Known() const { return row != kUnknown && column != kUnknown; }
    bool operator==(const Place&) const = default;
  };

  // A row freed by a scroll still owes its blanks from column `from` on; they are written
  // when it is clear which of them text does not cover.
  struct OwedBlanks {
    int row;
    int from;
    std::uint8_t attribute;
  };

  void Send();
  std::size_t RegionReset(std::array<char, 32>& bytes, Place place) const;
  int TerminalRow(int row) const { return firstRow_ + row; }
  int ScreenRow(int terminalRow) const { return terminalRow - firstRow_; }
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
  int firstRow_;
  const char* lineEnd_;
  bool noColour_;
  // Bytes are being written around the console (the report and the prompt): the console's
  // cursor moves only follow where they leave the terminal's cursor.
  bool around_ = false;
  std::string buffer_;
  // The cursor's places. `console`: where the console wants it. `buffered`: where the terminal's
  // cursor will be once the buffer is written. `sent`: where it stood after the last write.
  // `bufferStart`: where it stood when the buffer was begun, which the buffer's bytes take as
  // given. A row above the screen (after a region is set on a taller terminal) is negative.
  struct Cursors {
    Place console{0, 0};
    Place buffered;
    Place sent;
    Place bufferStart;
  };
  Cursors cursor_;
  int attribute_ = kUnknown;
  int startAttribute_ = kUnknown;  // the colours when the buffer was begun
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
  bool hidden_ = false;
  // The console drew or placed its cursor: only then is the terminal's cursor placed at the end,
  // since another program (pellix2 | cat) may be writing to the same terminal.
  bool placed_ = false;
};

}  // namespace pellix::platform
