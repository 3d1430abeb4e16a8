// The full-screen terminal: the console's cells as escape sequences, one write per update.
#include "platform/terminal_screen.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>

#include "platform/cells.h"
#include "platform/process.h"
#include "platform/terminal_device.h"
#include "platform/terminal_input.h"

namespace pellix::platform {

namespace {

// PC colour number to the terminal's colour number.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

// ============================================================================================
// The buffer and its one write
// ============================================================================================

// The console's cursor, for the restore routine; a run that neither drew nor placed the cursor
// leaves the terminal's cursor where it is.
void TerminalScreen::NoteCursor() {
  NoteConsoleCursor(TerminalRow(cursor_.console.row), cursor_.console.column,
                    !placed_ || cursor_.sent == cursor_.console);
}

// After a stop the terminal's colours were reset and its cursor may be anywhere (the shell has
// written meanwhile): the bytes that give the buffer the state it takes as given.
std::string TerminalScreen::ResumeBytes() {
  std::string held = std::move(buffer_);
  buffer_.clear();
  const Place buffered = cursor_.buffered;
  const int attribute = attribute_;
  cursor_.buffered = Place{};
  attribute_ = kUnknown;
  if (startAttribute_ >= 0) SetAttribute(static_cast<std::uint8_t>(startAttribute_));
  // Around the report the console follows the terminal: its cursor stays where the shell's
  // lines and the report's own bytes left it.
  if (cursor_.bufferStart.Known() && !around_) {
    MoveTo(cursor_.bufferStart.row, cursor_.bufferStart.column);
  }
  std::string bytes = std::move(buffer_);
  buffer_ = std::move(held);
  cursor_.buffered = buffered;
  attribute_ = attribute;
  return bytes;
}

void TerminalScreen::Send() {
  if (buffer_.empty()) return;
  // Resetting the scroll region homes the cursor: it goes back to where the scroll left it,
  // since another program may write to the terminal before our next update. Both are written
  // from memory of their own, not appended: sending takes no memory, since it also runs when an
  // operation ends with Out of memory.
  std::array<char, 32> reset{};
  std::size_t resetLength = 0;
  if (regionInBuffer_) {
    regionInBuffer_ = false;
    resetLength = RegionReset(reset, cursor_.buffered);
    // Left unplaced, the cursor stays where the reset put it: the terminal's top left corner.
    if (!cursor_.buffered.Known()) cursor_.buffered = {ScreenRow(0), 0};
  }
  {
    HeldSignals held;
    if (TakeResumed()) buffer_.insert(0, ResumeBytes());
    WriteAll(descriptor_, buffer_);
    if (resetLength != 0) WriteAll(descriptor_, std::string_view(reset.data(), resetLength));
    NoteWritten(attribute_ != kDefaultColour, hidden_);
    cursor_.sent = cursor_.buffered;
    NoteCursor();
  }
  buffer_.clear();
  cursor_.bufferStart = cursor_.buffered;
  startAttribute_ = attribute_;
}

// CSI r, then the cursor's place when it is known and not home; answers the length.
std::size_t TerminalScreen::RegionReset(std::array<char, 32>& bytes, Place place) const {
  char* at = bytes.data();
  char* const end = bytes.data() + bytes.size();
  const auto put = [&](std::string_view text) { at = std::copy(text.begin(), text.end(), at); };
  put("\x1b[r");
  if (!place.Known() || (TerminalRow(place.row) == 0 && place.column == 0)) {
    return static_cast<std::size_t>(at - bytes.data());
  }
  put("\x1b[");
  at = std::to_chars(at, end, TerminalRow(place.row) + 1).ptr;
  if (place.column != 0) {
    put(";");
    at = std::to_chars(at, end, place.column + 1).ptr;
  }
  put("H");
  return static_cast<std::size_t>(at - bytes.data());
}

// ============================================================================================
// Cursor and colours
// ============================================================================================

// The cheapest way there: CR or CR LF when they do it, else an explicit place.
void TerminalScreen::MoveTo(int row, int column) {
  const Place to{row, column};
  Place& at = cursor_.buffered;
  if (to == at) return;
  const bool lineFeedScrolls = regionInBuffer_ && at.row == regionBottom_;
  if (column == 0 && at.row != kUnknown && row == at.row) {
    buffer_ += '\r';
  } else if (column == 0 && at.row != kUnknown && row == at.row + 1 && !lineFeedScrolls) {
    buffer_ += lineEnd_;
  } else if (TerminalRow(row) == 0 && column == 0) {
    buffer_ += "\x1b[H";
  } else {
    buffer_ += "\x1b[";
    buffer_ += std::to_string(TerminalRow(row) + 1);
    if (column != 0) {
      buffer_ += ';';
      buffer_ += std::to_string(column + 1);
    }
    buffer_ += 'H';
  }
  at = to;
}

void TerminalScreen::SetAttribute(std::uint8_t attribute) {
  if (attribute_ == attribute) return;
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  const bool blink = (attribute & 0x80) != 0;
  std::string parameters;
  auto add = [&parameters](int value) {
    if (!parameters.empty()) parameters += ';';
    parameters += std::to_string(value);
  };
  const bool fresh = attribute_ < 0;
  if (attribute_ == kUnknown) add(0);
  const int before = fresh ? -1 : attribute_;
  if (!noColour_) {
    if (fresh || (before & 0x0F) != foreground) {
      add((foreground >= 8 ? 90 : 30) + kAnsiColour[foreground & 7]);
    }
    if (fresh || ((before >> 4) & 0x07) != background) add(40 + kAnsiColour[background]);
  }
  const bool blinkBefore = !fresh && (before & 0x80) != 0;
  if (blink != blinkBefore) add(blink ? 5 : 25);
  if (!parameters.empty()) {
    buffer_ += "\x1b[";
    buffer_ += parameters;
    buffer_ += 'm';
  }
  attribute_ = attribute;
}

void TerminalScreen::SetCursor(int row, int column) {
  cursor_.console = {std::clamp(row, 0, rows_ - 1), std::clamp(column, 0, columns_ - 1)};
  placed_ = true;
  if (around_) {
    cursor_.buffered = cursor_.console;
    cursor_.sent = cursor_.console;
  }
  NoteCursor();
}

void TerminalScreen::SetCursorVisible(bool visible) {
  NoteDrawn();
  if (!visible) {
    if (!hidden_) buffer_ += "\x1b[?25l";
    hidden_ = true;
    return;
  }
  if (placed_) {
    PayAllBlanks();
    MoveTo(cursor_.console.row, cursor_.console.column);
  }
  if (hidden_) buffer_ += "\x1b[?25h";
  hidden_ = false;
  Send();
}

std::optional<Screen::Place> TerminalScreen::GetCursor() {
  const std::optional<CursorPlace> place = AskCursorPlace(descriptor_);
  if (!place) return std::nullopt;
  // On a taller terminal a cursor above the screen counts as on its top row.
  return Screen::Place{std::max(ScreenRow(place->row), 0), place->column};
}

// ============================================================================================
// Cells
// ============================================================================================

void TerminalScreen::PayBlanks(OwedBlanks& owed, int upTo) {
  if (owed.from >= upTo) return;
  MoveTo(owed.row, owed.from);
  SetAttribute(owed.attribute);
  buffer_.append(static_cast<std::size_t>(upTo - owed.from), ' ');
  // At the right edge a wrap is pending: where the cursor stands is not known.
  cursor_.buffered.column = upTo < columns_ ? upTo : kUnknown;
  owed.from = upTo;
}

void TerminalScreen::PayAllBlanks() {
  for (OwedBlanks& owed : owed_) PayBlanks(owed, columns_);
  owed_.clear();
}

void TerminalScreen::DrawBlank(int row, int column, std::uint8_t attribute) {
  MoveTo(row, column);
  SetAttribute(attribute);
  buffer_ += ' ';
  cursor_.buffered.column = column + 1 < columns_ ? column + 1 : kUnknown;
  ShapeAt(row, column) = {Shape::kNarrow, attribute};
}

void TerminalScreen::NoteShapes(int row, int column, std::string_view characters, bool multiByte,
                                std::uint8_t attribute) {
  while (!characters.empty() && column < columns_) {
    const CellText cell = multiByte ? NextCell(characters) : CellText{1, 1};
    if (column + cell.width > columns_) break;
    ShapeAt(row, column) = {cell.width == 2 ? Shape::kWide : Shape::kNarrow, attribute};
    if (cell.width == 2) ShapeAt(row, column + 1) = {Shape::kContinuation, attribute};
    characters.remove_prefix(cell.length);
    column += cell.width;
  }
}

void TerminalScreen::Draw(int row, int column, std::string_view characters,
                          std::uint8_t attribute) {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return;
  NoteDrawn();
  placed_ = true;
  around_ = false;
  auto owed = std::find_if(owed_.begin(), owed_.end(),
                           [row](const OwedBlanks& entry) { return entry.row == row; });
  if (owed != owed_.end()) PayBlanks(*owed, column);
  // Half a wide character that these cells overwrite: its other half is blanked, so that no
  // terminal is left to guess.
  const bool leftHalf = ShapeAt(row, column).shape == Shape::kContinuation && column > 0;
  MoveTo(row, column);
  SetAttribute(attribute);
  bool multiByte = false;
  const int cells = AppendGlyphs(buffer_, characters, columns_ - column, multiByte);
  const int end = column + cells;
  cursor_.buffered.column = end < columns_ ? end : kUnknown;
  // A character the terminal draws wider or narrower than one cell would put its cursor
  // elsewhere: the next draw places it explicitly.
  if (multiByte) cursor_.buffered = Place{};
  const bool rightHalf = end < columns_ && ShapeAt(row, end).shape == Shape::kContinuation;
  NoteShapes(row, column, characters, multiByte, attribute);
  if (leftHalf) DrawBlank(row, column - 1, ShapeAt(row, column - 1).attribute);
  if (rightHalf) DrawBlank(row, end, ShapeAt(row, end).attribute);
  if (owed != owed_.end()) {
    owed->from = std::max(owed->from, end);
    if (owed->from >= columns_) owed_.erase(owed);
  }
}

void TerminalScreen::WriteCharacters(int row, int column, std::string_view characters,
                                     std::uint8_t attribute) {
  Draw(row, column, characters, attribute);
}

void TerminalScreen::ClearRow(int row, std::uint8_t attribute) {
  Draw(row, 0, std::string(static_cast<std::size_t>(columns_), ' '), attribute);
}

// ============================================================================================
// Scrolling
// ============================================================================================

void TerminalScreen::ClearRegion(int top, int bottom, std::uint8_t attribute) {
  std::erase_if(owed_, [&](const OwedBlanks& e) { return e.row >= top && e.row <= bottom; });
  for (int row = top; row <= bottom; ++row) ClearRow(row, attribute);
}

// A region from the screen's top row reaches the terminal's top row: on a taller terminal the
// rows above the screen scroll with it, up into the scrollback, as on a terminal of the
// screen's height.
void TerminalScreen::SetRegion(int top, int bottom) {
  if (regionInBuffer_ && regionTop_ == top && regionBottom_ == bottom) return;
  const int terminalTop = top == 0 ? 0 : TerminalRow(top);
  buffer_ += "\x1b[" + std::to_string(terminalTop + 1) + ';' +
             std::to_string(TerminalRow(bottom) + 1) + 'r';
  regionInBuffer_ = true;
  NoteRegionSet();
  regionTop_ = top;
  regionBottom_ = bottom;
  cursor_.buffered = {ScreenRow(0), 0};
}

// The terminal scrolls whole rows of a region: line feeds on its last row.
void TerminalScreen::ScrollUp(int top, int bottom, int lines, std::uint8_t attribute) {
  NoteDrawn();
  around_ = false;
  if (lines >= bottom - top + 1) {
    ClearRegion(top, bottom, attribute);
    return;
  }
  // Owed blanks move up with their rows; those scrolled out of the region are gone.
  std::erase_if(owed_, [&](const OwedBlanks& e) {
    return e.row >= top && e.row <= bottom && e.row - lines < top;
  });
  for (OwedBlanks& owed : owed_) {
    if (owed.row >= top && owed.row <= bottom) owed.row -= lines;
  }
  for (int row = top; row <= bottom; ++row) {
    for (int column = 0; column < columns_; ++column) {
      ShapeAt(row, column) = row + lines <= bottom ? ShapeAt(row + lines, column)
                                                   : CellShape{Shape::kNarrow, attribute};
    }
  }
  SetRegion(top, bottom);
  // LF moves down from any column; where the driver adds CR, the row is all that matters.
  const bool lineFeedReturns = std::string_view(lineEnd_) == "\n";
  if (cursor_.buffered.row != bottom || !lineFeedReturns) MoveTo(bottom, 0);
  buffer_.append(static_cast<std::size_t>(lines), '\n');
  if (lineFeedReturns) cursor_.buffered.column = 0;
  // The terminal blanks the freed rows in colours of its own choosing; ours follow.
  for (int row = bottom - lines + 1; row <= bottom; ++row) owed_.push_back({row, 0, attribute});
}

// ============================================================================================
// Tone and handing over
// ============================================================================================

void TerminalScreen::Beep(int durationMs) {
  buffer_ += '\a';
  Send();
  if (durationMs > 0) SleepMilliseconds(durationMs);
}

void TerminalScreen::Flush() {
  if (placed_) {
    PayAllBlanks();
    MoveTo(cursor_.console.row, cursor_.console.column);
  }
  if (attribute_ != kDefaultColour) buffer_ += "\x1b[0m";
  attribute_ = kDefaultColour;
  Send();
  // Bytes are about to be written around us: the cursor will be somewhere else.
  cursor_.buffered = Place{};
  cursor_.sent = Place{};
  around_ = true;
  NoteCursor();
}

}  // namespace pellix::platform
