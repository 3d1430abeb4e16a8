// Console output. The model (ConsoleState) decides every cell, cursor move and scroll; the
// screen only carries them out. With standard output redirected the same operations turn into
// a byte stream with CR LF line ends, and the screen is left alone (colour and clearing
// excepted, which always act on the screen).
#include "runtime/console.h"

#include <algorithm>
#include <string>

#include "platform/cells.h"
#include "platform/output.h"
#include "platform/screen.h"
#include "runtime/frame.h"
#include "runtime/text_width.h"

namespace pellix {

ConsoleState consoleState;

namespace {

platform::Screen* screen = nullptr;
platform::OutputStream* standardOutput = nullptr;
int openUpdates = 0;

// Each tone pauses as long as the original tone lasted, but the pauses of one run add up to at
// most a second, so that a verse full of bells cannot hold a login; later tones ring alone.
constexpr int kTonePauseMs = 250;
constexpr int kTonePausesOfARunMs = 1000;
int tonePauseLeftMs = kTonePausesOfARunMs;

// The cell the console wrote last, while nothing has moved it: marks of width 0 that come
// while the cursor stands right behind it join its character.
struct LastCell {
  bool known = false;
  int row = 0;
  int column = 0;
  int width = 1;
  std::string text;
  std::uint8_t attribute = 0;
};
LastCell lastCell;

constexpr std::uint8_t kBlank = ' ';

// One operation of the programs: whatever it drew goes to the screen when it is complete, also
// when it ends with a run-time error.
class Update {
 public:
  Update() { ++openUpdates; }
  ~Update() {
    if (--openUpdates == 0 && screen != nullptr && consoleState.screenTouched) screen->EndUpdate();
  }
  Update(const Update&) = delete;
  Update& operator=(const Update&) = delete;
};

ConsoleState& state() {
  return consoleState;
}

int BottomRow() {
  return state().screenHeight;
}

void PlaceCursor() {
  screen->SetCursor(state().cursorRow - 1, state().cursorColumn - 1);
}

void ScrollRegion() {
  lastCell.known = false;
  const ConsoleState& s = state();
  screen->ScrollUp(s.viewTop - 1, s.viewBottom - 1, 1, s.fillAttribute);
}

// Every operation that touches the screen comes through here first.
void TouchScreen() {
  ConsoleState& s = state();
  if (s.screenUnavailable || screen == nullptr) RaiseError(ErrorCode::kDeviceUnavailable);
  if (s.screenTouched) return;
  s.screenTouched = true;
  screen->SetCursorVisible(false);
  if (s.scrollPending) {
    s.scrollPending = false;
    ScrollRegion();
  }
}

void MoveToNewLine() {
  ConsoleState& s = state();
  s.cursorColumn = 1;
  if (s.cursorRow == BottomRow()) s.cursorRow = s.viewBottom;
  if (s.cursorRow == s.viewBottom) {
    ScrollRegion();
  } else {
    ++s.cursorRow;
  }
  PlaceCursor();
}

void ClearRows() {
  lastCell.known = false;
  const ConsoleState& s = state();
  screen->ScrollUp(s.viewTop - 1, s.viewBottom - 1, s.viewBottom - s.viewTop + 1, s.fillAttribute);
  screen->ClearRow(BottomRow() - 1, s.fillAttribute);
}

bool CanJoin() {
  const ConsoleState& s = state();
  return lastCell.known && lastCell.row == s.cursorRow &&
         lastCell.column + lastCell.width == s.cursorColumn;
}

// The cells of the row from the cursor on, as many whole ones as the row has room for; a full
// row wraps first. Returns the bytes written: none when a wide character meets the last column,
// which then takes a blank and leaves the character to the next row.
std::size_t WriteCells(std::string_view run) {
  ConsoleState& s = state();
  if (s.cursorColumn > s.screenWidth) MoveToNewLine();
  const int room = s.screenWidth - s.cursorColumn + 1;
  std::size_t bytes = 0;
  std::size_t lastStart = 0;
  int cells = 0;
  int lastWidth = 1;
  while (bytes < run.size()) {
    const platform::CellText cell = platform::NextCell(run.substr(bytes));
    if (cells + cell.width > room) break;
    lastStart = bytes;
    lastWidth = cell.width;
    bytes += cell.length;
    cells += cell.width;
  }
  std::string_view written = run.substr(0, bytes);
  if (bytes == 0) {
    written = " ";
    lastStart = 0;
    lastWidth = cells = 1;
  }
  screen->WriteCharacters(s.cursorRow - 1, s.cursorColumn - 1, written, s.textAttribute);
  lastCell = {true,
              s.cursorRow,
              s.cursorColumn + cells - lastWidth,
              lastWidth,
              std::string(written.substr(lastStart)),
              s.textAttribute};
  s.cursorColumn = static_cast<std::uint16_t>(s.cursorColumn + cells);
  PlaceCursor();
  return bytes;
}

// Characters of 32 and above, cut at the right edge; a full row wraps before the next
// character, never after the last one. Marks at the start join the character written last when
// the cursor stands right behind it; with nothing of ours to join they stand on a blank.
void WriteRun(std::string_view run) {
  while (!run.empty()) {
    if (platform::CharacterWidth(run) != 0) {
      run.remove_prefix(WriteCells(run));
      continue;
    }
    const std::string_view marks = run.substr(0, platform::NextCell(run).length);
    run.remove_prefix(marks.size());
    if (CanJoin()) {
      screen->JoinMarks(lastCell.row - 1, lastCell.column - 1, lastCell.text, marks,
                        lastCell.attribute);
      lastCell.text.append(marks);
      PlaceCursor();
    } else {
      std::string cell = " ";
      cell.append(marks);
      WriteCells(cell);
    }
  }
}

void PutGlyph(std::uint8_t character) {
  const char byte = static_cast<char>(character);
  WriteRun(std::string_view(&byte, 1));
}

void AdvanceStreamColumn(std::uint8_t byte) {
  ConsoleState& s = state();
  switch (byte) {
    case kLineFeed:
    case kHome:
    case kFormFeed:
    case kReturn:
      s.streamColumn = 1;
      break;
    case kTab:
      s.streamColumn = static_cast<std::uint8_t>(((s.streamColumn - 1) / 8 + 1) * 8 + 1);
      break;
    default:
      ++s.streamColumn;  // wraps at 256 like the byte it is
  }
}

// Redirected output: a line feed alone does not end a line on the other side, so both line
// end characters become CR LF; every other byte passes unchanged. A failed write is ignored.
void StreamBytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 2);
  for (char byte : bytes) {
    const auto code = static_cast<std::uint8_t>(byte);
    if (code == kLineFeed || code == kReturn) {
      out += "\r\n";
    } else {
      out += byte;
    }
    AdvanceStreamColumn(code);
  }
  if (standardOutput != nullptr && !out.empty()) standardOutput->Write(out);
}

void PutCharacter(std::uint8_t character) {
  ConsoleState& s = state();
  if (s.outputRedirected) {
    const char byte = static_cast<char>(character);
    StreamBytes(std::string_view(&byte, 1));
    return;
  }
  TouchScreen();
  // The bottom row lies outside the scroll region: cursor keys keep to it.
  const bool onBottomRow = s.cursorRow == BottomRow();
  switch (character) {
    case kBell: {
      const int pause = std::min(kTonePauseMs, tonePauseLeftMs);
      tonePauseLeftMs -= pause;
      screen->Beep(pause);
      return;
    }
    case kTab:
      // A row narrower than the first tab stop has none: there the blanks end with the row,
      // where they would otherwise go on from row to row for ever.
      do {
        PutGlyph(kBlank);
      } while ((s.cursorColumn - 1) % 8 != 0 &&
               !(s.screenWidth < 8 && s.cursorColumn > s.screenWidth));
      return;
    case kLineFeed:
    case kReturn:
      MoveToNewLine();
      return;
    case kHome:
      s.cursorRow = s.viewTop;
      s.cursorColumn = 1;
      break;
    case kFormFeed:
      ClearRows();
      s.cursorRow = s.viewTop;
      s.cursorColumn = 1;
      break;
    case kRight:
      if (s.cursorColumn < s.screenWidth) {
        ++s.cursorColumn;
      } else if (!onBottomRow && s.cursorRow != s.viewBottom) {
        ++s.cursorRow;
        s.cursorColumn = 1;
      }
      break;
    case kLeft:
      if (s.cursorColumn > 1) {
        --s.cursorColumn;
      } else if (!onBottomRow && s.cursorRow != s.viewTop) {
        --s.cursorRow;
        s.cursorColumn = s.screenWidth;
      }
      break;
    case kUp:
      if (!onBottomRow && s.cursorRow != s.viewTop) --s.cursorRow;
      break;
    case kDown:
      if (!onBottomRow && s.cursorRow != s.viewBottom) ++s.cursorRow;
      break;
    default:
      PutGlyph(character);
      return;
  }
  PlaceCursor();
}

// The cells an item takes on the screen: marks at its start take none when they join the
// character before it.
std::size_t ItemCells(std::string_view text) {
  if (CanJoin() && platform::CharacterWidth(text) == 0) {
    text.remove_prefix(platform::NextCell(text).length);
  }
  return DrawnCells(text);
}

void WriteItem(std::string_view text) {
  ConsoleState& s = state();
  const int used = (s.outputRedirected ? s.streamColumn : s.cursorColumn) - 1;
  // The byte stream counts bytes, the screen counts cells.
  const std::size_t length = s.outputRedirected ? text.size() : ItemCells(text);
  const bool fits = length <= 255 && used <= s.screenWidth &&
                    length <= static_cast<std::size_t>(s.screenWidth - used);
  if (!fits && used > 0) PutCharacter(kReturn);
  if (s.outputRedirected) {
    StreamBytes(text);
    return;
  }
  while (!text.empty()) {
    const auto first = static_cast<std::uint8_t>(text.front());
    if (first < 32) {
      PutCharacter(first);
      text.remove_prefix(1);
      continue;
    }
    TouchScreen();
    std::size_t end = 1;
    while (end < text.size() && static_cast<std::uint8_t>(text[end]) >= 32) ++end;
    WriteRun(text.substr(0, end));
    text.remove_prefix(end);
  }
}

}  // namespace

void AttachConsole(platform::Screen* newScreen, platform::OutputStream* newOutput) {
  consoleState = ConsoleState{};
  consoleState.screenUnavailable = newScreen == nullptr;
  screen = newScreen;
  standardOutput = newOutput;
  openUpdates = 0;
  tonePauseLeftMs = kTonePausesOfARunMs;
  lastCell = LastCell{};
}

// The terminal's own size is used as it stands: a terminal cannot be switched to another mode,
// so nothing is cleared or switched at the start.
void InitConsole() {
  ConsoleState& s = state();
  const platform::Screen::Mode mode = screen->GetMode();
  s.screenWidth = static_cast<std::uint8_t>(std::clamp(mode.columns, 2, 255));
  s.screenHeight = static_cast<std::uint8_t>(std::clamp(mode.rows, 2, 255));
  s.viewTop = 1;
  s.viewBottom = static_cast<std::uint8_t>(s.screenHeight - 1);
  s.foreground = 7;
  s.background = 0;
  s.textAttribute = 0x07;
  s.fillAttribute = 0x07;
  // Nowhere known: start under whatever is on the screen, overwriting nothing.
  const auto [row, column] =
      screen->GetCursor().value_or(platform::Screen::Place{s.screenHeight - 1, 0});
  s.cursorRow = static_cast<std::uint8_t>(std::clamp(row + 1, 1, int{s.screenHeight}));
  s.cursorColumn = static_cast<std::uint16_t>(std::clamp(column + 1, 1, int{s.screenWidth}));
  if (s.cursorRow == s.screenHeight) {
    s.cursorRow = static_cast<std::uint8_t>(s.screenHeight - 1);
    s.scrollPending = true;
  }
}

void CloseConsole() {
  const ConsoleState& s = state();
  if (!s.screenTouched || screen == nullptr) return;
  // With output redirected only a clearing drew, and placed the cursor then; another program
  // (pellix2 | cat) may have written to the screen since, so the cursor stays where it is.
  if (!s.outputRedirected) {
    screen->SetCursor(s.cursorRow - 1, std::min<int>(s.cursorColumn, s.screenWidth) - 1);
  }
  screen->SetCursorVisible(true);
  screen->EndUpdate();
}

void PrintLine(std::string_view text) {
  Update update;
  WriteItem(text);
  PutCharacter(kReturn);
}

void PrintText(std::string_view text) {
  Update update;
  WriteItem(text);
}

void PutChar(std::uint8_t character) {
  Update update;
  PutCharacter(character);
}

void SetColor(std::int16_t foreground) {
  Update update;
  TouchScreen();
  if (foreground < 0 || foreground > 31) RaiseError(ErrorCode::kIllegalFunctionCall);
  ConsoleState& s = state();
  s.foreground = static_cast<std::uint8_t>(foreground);
  std::uint8_t attribute =
      static_cast<std::uint8_t>(((s.background & 7) << 4) | (s.foreground & 15));
  if (s.foreground >= 16) attribute |= 0x80;
  s.textAttribute = attribute;
  s.fillAttribute = attribute;
}

void ClearScreen() {
  Update update;
  TouchScreen();
  ClearRows();
  ConsoleState& s = state();
  s.cursorRow = s.viewTop;
  s.cursorColumn = 1;
  PlaceCursor();
}

// The report's line ends move the screen's cursor as a teletype would: down one row, and at
// the bottom row the whole screen scrolls under it. Bytes that go to a file move nothing.
void NoteReportLineEnd() {
  lastCell.known = false;
  ConsoleState& s = state();
  if (s.outputRedirected) return;
  s.cursorColumn = 1;
  if (s.cursorRow < s.screenHeight) ++s.cursorRow;
  if (screen != nullptr && s.screenTouched) PlaceCursor();
}

void FlushScreen() {
  lastCell.known = false;
  if (screen != nullptr && state().screenTouched) screen->Flush();
}

}  // namespace pellix
