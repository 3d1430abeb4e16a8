// The controlling terminal (/dev/tty) as the console's screen and the prompt's keyboard.
//
// Every cell is drawn at an explicit place in explicit colours; the terminal interprets none of
// the program's bytes. These are all the sequences sent (ESC = 0x1B, CSI = ESC [):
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
// One restore routine puts the terminal right at every end: the normal one, exit(), and the
// two signals.
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cells.h"
#include "platform/process.h"

namespace pellix::platform {

namespace {

// ============================================================================================
// What the restore routine needs, kept where a signal handler may read it
// ============================================================================================

volatile std::sig_atomic_t terminalDescriptor = -1;
volatile std::sig_atomic_t restored = 1;
volatile std::sig_atomic_t modeAltered = 0;  // the mode below must be put back
volatile std::sig_atomic_t drawn = 0;        // sequences were sent
volatile std::sig_atomic_t coloured = 0;     // the terminal's attributes are not reset
volatile std::sig_atomic_t regionSet = 0;    // a scroll region may be in force
volatile std::sig_atomic_t cursorHidden = 0;
volatile std::sig_atomic_t cursorInPlace = 1;  // the cursor stands at the console's cursor
volatile std::sig_atomic_t consoleRow = 0;     // the console's cursor, 0-based
volatile std::sig_atomic_t consoleColumn = 0;
termios savedMode;
struct sigaction previousHangup;
struct sigaction previousTerminate;

void AppendNumber(char* buffer, std::size_t& length, int value) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) buffer[length++] = digits[--count];
}

void AppendText(char* buffer, std::size_t& length, const char* text) {
  while (*text != '\0') buffer[length++] = *text++;
}

// Async-signal-safe: fixed buffer, write and tcsetattr only.
void RestoreTerminal() {
  if (restored) return;
  restored = 1;
  const int fd = terminalDescriptor;
  if (fd < 0) return;
  if (drawn) {
    char bytes[64];
    std::size_t length = 0;
    if (regionSet) AppendText(bytes, length, "\x1b[r");
    if (coloured) AppendText(bytes, length, "\x1b[0m");
    if (!cursorInPlace || regionSet) {
      AppendText(bytes, length, "\x1b[");
      AppendNumber(bytes, length, consoleRow + 1);
      AppendText(bytes, length, ";");
      AppendNumber(bytes, length, consoleColumn + 1);
      AppendText(bytes, length, "H");
    }
    if (cursorHidden) AppendText(bytes, length, "\x1b[?25h");
    const char* next = bytes;
    while (length > 0) {
      ssize_t written = ::write(fd, next, length);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) break;
      next += written;
      length -= static_cast<std::size_t>(written);
    }
  }
  if (modeAltered) {
    ::tcsetattr(fd, TCSANOW, &savedMode);
    modeAltered = 0;
  }
}

extern "C" void RestoreAtExit() {
  RestoreTerminal();
}

extern "C" void EndBySignal(int signalNumber) {
  const int savedErrno = errno;
  RestoreTerminal();
  // Ended as the signal would have ended us, so that the parent sees why.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(signalNumber, &standard, nullptr);
  (void)::raise(signalNumber);  // held until this handler returns
  errno = savedErrno;
}

void CatchEndingSignal(int signalNumber, struct sigaction* previous) {
  ::sigaction(signalNumber, nullptr, previous);
  if (previous->sa_handler == SIG_IGN) return;  // started under nohup: stay deaf to it
  struct sigaction action {};
  action.sa_handler = EndBySignal;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGHUP);
  sigaddset(&action.sa_mask, SIGTERM);
  ::sigaction(signalNumber, &action, nullptr);
}

class HeldSignals {
 public:
  HeldSignals() {
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGHUP);
    sigaddset(&ending, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &ending, &previous_);
  }
  ~HeldSignals() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_;
};

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the terminal is gone: nothing more to show
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

using Clock = std::chrono::steady_clock;

// Waits for input until the deadline; false when none came.
bool AwaitInput(int fd, Clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() < 0) return false;
    pollfd entry{fd, POLLIN, 0};
    int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return false;
  }
}

// A byte of a key that sends several, if it comes soon.
bool ReadFollowing(int fd, unsigned char& byte) {
  if (!AwaitInput(fd, Clock::now() + std::chrono::milliseconds(50))) return false;
  return ::read(fd, &byte, 1) == 1;
}

// PC colour number to the terminal's colour number.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int kUnknown = -2;        // what the terminal shows is not known
constexpr int kDefaultColour = -1;  // the terminal's attributes are reset

// ============================================================================================
// The terminal
// ============================================================================================

class ControllingTerminal final : public TerminalSession, public Screen, public Keyboard {
 public:
  ControllingTerminal(int fd, int columns, int rows, bool teletype, bool noColour)
      : fd_(fd), columns_(columns), rows_(rows), teletype_(teletype), noColour_(noColour) {
    // Where the terminal driver turns LF into CR LF, LF alone ends a line.
    if ((savedMode.c_oflag & OPOST) != 0 && (savedMode.c_oflag & ONLCR) != 0) lineEnd_ = "\n";
  }
  ~ControllingTerminal() override;

  Screen& screen() override { return *this; }
  Keyboard& keyboard() override { return *this; }

  Mode GetMode() override { return {columns_, rows_}; }
  bool GetCursor(int& row, int& column) override;
  void SetCursor(int row, int column) override;
  void SetCursorVisible(bool visible) override;
  void WriteCharacters(int row, int column, std::string_view characters,
                       std::uint8_t attribute) override;
  void WriteCells(int row, int column, std::uint8_t character, std::uint8_t attribute,
                  int count) override;
  void ScrollUp(int top, int left, int bottom, int right, int lines, std::uint8_t character,
                std::uint8_t attribute) override;
  void Beep(int frequencyHz, int durationMs) override;
  void EndUpdate() override { Send(); }
  void Flush() override;

  void AwaitKey() override;

 private:
  // A row freed by a scroll still owes its blanks from column `from` on; they are written
  // when it is clear which of them text does not cover.
  struct OwedBlanks {
    int row;
    int from;
    std::uint8_t attribute;
  };

  void Send();
  void MoveTo(int row, int column);
  void SetAttribute(std::uint8_t attribute);
  int AppendGlyphs(std::string_view characters, int limit, bool& multiByte);
  void Draw(int row, int column, std::string_view characters, std::uint8_t attribute);
  void PayBlanks(OwedBlanks& owed, int upTo);
  void PayAllBlanks();
  void NoteConsoleCursor();

  int fd_;
  int columns_;
  int rows_;
  bool teletype_;
  bool noColour_;
  const char* lineEnd_ = "\r\n";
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
  int wantedRow_ = 0;
  int wantedColumn_ = 0;
  bool hidden_ = false;
  // The cursor after the last write, for the restore routine.
  int sentRow_ = kUnknown;
  int sentColumn_ = kUnknown;
  // Teletype: what has gone out so far.
  bool teletypeFresh_ = true;
  int teletypeRow_ = 0;
  int teletypeColumn_ = 0;
};

ControllingTerminal::~ControllingTerminal() {
  Send();
  RestoreTerminal();
  ::sigaction(SIGHUP, &previousHangup, nullptr);
  ::sigaction(SIGTERM, &previousTerminate, nullptr);
  terminalDescriptor = -1;
  ::close(fd_);
}

// The console's cursor, for the restore routine; kept consistent against a signal in between.
void ControllingTerminal::NoteConsoleCursor() {
  cursorInPlace = 0;
  consoleRow = wantedRow_;
  consoleColumn = wantedColumn_;
  cursorInPlace = sentRow_ == wantedRow_ && sentColumn_ == wantedColumn_;
}

void ControllingTerminal::Send() {
  if (buffer_.empty()) return;
  if (regionInBuffer_) {
    buffer_ += "\x1b[r";
    regionInBuffer_ = false;
    row_ = 0;
    column_ = 0;
  }
  {
    HeldSignals held;
    WriteAll(fd_, buffer_);
    regionSet = 0;  // every write that sets a region ends by resetting it
    coloured = attribute_ != kDefaultColour;
    cursorHidden = hidden_;
    sentRow_ = row_;
    sentColumn_ = column_;
    NoteConsoleCursor();
  }
  buffer_.clear();
}

// The cheapest way there: CR or CR LF when they do it, else an explicit place.
void ControllingTerminal::MoveTo(int row, int column) {
  if (row == row_ && column == column_) return;
  const bool lineFeedScrolls = regionInBuffer_ && row_ == regionBottom_;
  if (column == 0 && row_ != kUnknown && row == row_) {
    buffer_ += '\r';
  } else if (column == 0 && row_ != kUnknown && row == row_ + 1 && !lineFeedScrolls) {
    buffer_ += lineEnd_;
  } else if (row == 0 && column == 0) {
    buffer_ += "\x1b[H";
  } else {
    buffer_ += "\x1b[";
    buffer_ += std::to_string(row + 1);
    if (column != 0) {
      buffer_ += ';';
      buffer_ += std::to_string(column + 1);
    }
    buffer_ += 'H';
  }
  row_ = row;
  column_ = column;
}

void ControllingTerminal::SetAttribute(std::uint8_t attribute) {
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

// The glyphs of at most `limit` cells; no byte goes out as a control.
int ControllingTerminal::AppendGlyphs(std::string_view characters, int limit, bool& multiByte) {
  int cells = 0;
  while (!characters.empty() && cells < limit) {
    const std::size_t length = CellCharacterLength(characters);
    const auto byte = static_cast<unsigned char>(characters.front());
    if (length > 1) {
      buffer_.append(characters.substr(0, length));
      multiByte = true;
    } else if (byte >= 0x20 && byte < 0x7F) {
      buffer_ += static_cast<char>(byte);
    } else {
      buffer_.append(Cp437Glyph(byte));
    }
    characters.remove_prefix(length);
    ++cells;
  }
  return cells;
}

void ControllingTerminal::PayBlanks(OwedBlanks& owed, int upTo) {
  if (owed.from >= upTo) return;
  MoveTo(owed.row, owed.from);
  SetAttribute(owed.attribute);
  buffer_.append(static_cast<std::size_t>(upTo - owed.from), ' ');
  column_ = upTo < columns_ ? upTo : kUnknown;  // at the right edge a wrap is pending
  owed.from = upTo;
}

void ControllingTerminal::PayAllBlanks() {
  for (OwedBlanks& owed : owed_) PayBlanks(owed, columns_);
  owed_.clear();
}

void ControllingTerminal::Draw(int row, int column, std::string_view characters,
                               std::uint8_t attribute) {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return;
  drawn = 1;
  around_ = false;
  auto owed = std::find_if(owed_.begin(), owed_.end(),
                           [row](const OwedBlanks& entry) { return entry.row == row; });
  if (owed != owed_.end()) PayBlanks(*owed, column);
  MoveTo(row, column);
  SetAttribute(attribute);
  bool multiByte = false;
  const int cells = AppendGlyphs(characters, columns_ - column, multiByte);
  const int end = column + cells;
  column_ = end < columns_ ? end : kUnknown;
  // A character the terminal draws wider or narrower than one cell would put its cursor
  // elsewhere: the next draw places it explicitly.
  if (multiByte) row_ = column_ = kUnknown;
  if (owed != owed_.end()) {
    owed->from = std::max(owed->from, end);
    if (owed->from >= columns_) owed_.erase(owed);
  }
}

void ControllingTerminal::WriteCharacters(int row, int column, std::string_view characters,
                                          std::uint8_t attribute) {
  if (teletype_) {
    around_ = false;
    bool multiByte = false;
    teletypeColumn_ += AppendGlyphs(characters, columns_, multiByte);
    teletypeFresh_ = false;
    return;
  }
  Draw(row, column, characters, attribute);
}

void ControllingTerminal::WriteCells(int row, int column, std::uint8_t character,
                                     std::uint8_t attribute, int count) {
  if (teletype_) return;  // only clearing writes repeated cells
  Draw(row, column, std::string(static_cast<std::size_t>(std::max(count, 0)), character),
       attribute);
}

void ControllingTerminal::ScrollUp(int top, int, int bottom, int, int lines, std::uint8_t character,
                                   std::uint8_t attribute) {
  const int height = bottom - top + 1;
  if (teletype_) {
    around_ = false;
    if (lines >= height) {
      if (teletypeColumn_ != 0) buffer_ += lineEnd_;
      teletypeRow_ = top;
    } else {
      // The shell left the teletype on a fresh line: the scroll owed at the start is done.
      if (!teletypeFresh_) buffer_ += lineEnd_;
      teletypeRow_ = bottom;
    }
    teletypeColumn_ = 0;
    teletypeFresh_ = false;
    return;
  }
  // The terminal scrolls whole rows only; the console never asks for less.
  drawn = 1;
  around_ = false;
  if (lines >= height) {
    std::erase_if(owed_, [&](const OwedBlanks& e) { return e.row >= top && e.row <= bottom; });
    const std::string blanks(static_cast<std::size_t>(columns_), static_cast<char>(character));
    for (int row = top; row <= bottom; ++row) Draw(row, 0, blanks, attribute);
    return;
  }
  // Owed blanks move up with their rows; those scrolled out of the region are gone.
  std::erase_if(owed_, [&](const OwedBlanks& e) {
    return e.row >= top && e.row <= bottom && e.row - lines < top;
  });
  for (OwedBlanks& owed : owed_) {
    if (owed.row >= top && owed.row <= bottom) owed.row -= lines;
  }
  if (!regionInBuffer_ || regionTop_ != top || regionBottom_ != bottom) {
    buffer_ += "\x1b[" + std::to_string(top + 1) + ';' + std::to_string(bottom + 1) + 'r';
    regionInBuffer_ = true;
    regionSet = 1;
    regionTop_ = top;
    regionBottom_ = bottom;
    row_ = 0;
    column_ = 0;
  }
  // LF moves down from any column; where the driver adds CR, the row is all that matters.
  if (row_ != bottom || std::string_view(lineEnd_) != "\n") MoveTo(bottom, 0);
  buffer_.append(static_cast<std::size_t>(lines), '\n');
  column_ = std::string_view(lineEnd_) == "\n" ? 0 : column_;
  // The terminal blanks the freed rows in colours of its own choosing; ours follow.
  for (int row = bottom - lines + 1; row <= bottom; ++row) {
    if (character == ' ') {
      owed_.push_back({row, 0, attribute});
    } else {
      Draw(row, 0, std::string(static_cast<std::size_t>(columns_), static_cast<char>(character)),
           attribute);
    }
  }
}

void ControllingTerminal::SetCursor(int row, int column) {
  if (teletype_) {
    if (column == 0 && row == teletypeRow_ + 1 && !around_) {
      buffer_ += lineEnd_;
      teletypeColumn_ = 0;
      teletypeFresh_ = false;
    }
    teletypeRow_ = row;
    return;
  }
  wantedRow_ = std::clamp(row, 0, rows_ - 1);
  wantedColumn_ = std::clamp(column, 0, columns_ - 1);
  if (around_) row_ = sentRow_ = wantedRow_, column_ = sentColumn_ = wantedColumn_;
  NoteConsoleCursor();
}

void ControllingTerminal::SetCursorVisible(bool visible) {
  if (teletype_) return;
  drawn = 1;
  if (!visible) {
    if (!hidden_) buffer_ += "\x1b[?25l";
    hidden_ = true;
    return;
  }
  PayAllBlanks();
  MoveTo(wantedRow_, wantedColumn_);
  if (hidden_) buffer_ += "\x1b[?25h";
  hidden_ = false;
  Send();
}

void ControllingTerminal::Beep(int, int durationMs) {
  buffer_ += '\a';
  Send();
  SleepMilliseconds(durationMs);
}

void ControllingTerminal::Flush() {
  if (!teletype_) {
    PayAllBlanks();
    MoveTo(wantedRow_, wantedColumn_);
    if (attribute_ != kDefaultColour) buffer_ += "\x1b[0m";
    attribute_ = kDefaultColour;
  }
  Send();
  // Bytes are about to be written around us: the cursor will be somewhere else.
  row_ = column_ = kUnknown;
  sentRow_ = sentColumn_ = kUnknown;
  around_ = true;
  NoteConsoleCursor();
}

// The cursor's place, asked of the terminal itself. A terminal that does not know the first
// question still answers the second, so a silent terminal costs no more than its round trip.
bool ControllingTerminal::GetCursor(int& row, int& column) {
  if (teletype_) return false;
  if (::tcgetpgrp(fd_) != ::getpgrp()) return false;  // in the background: do not ask
  termios quiet = savedMode;
  quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  quiet.c_cc[VMIN] = 0;
  quiet.c_cc[VTIME] = 0;
  modeAltered = 1;
  if (::tcsetattr(fd_, TCSANOW, &quiet) != 0) {
    modeAltered = 0;
    return false;
  }
  WriteAll(fd_, "\x1b[6n\x1b[c");
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(1);
  std::string replies;
  bool known = false;
  bool ended = false;
  while (!ended && AwaitInput(fd_, deadline)) {
    char chunk[64];
    ssize_t got = ::read(fd_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    replies.append(chunk, static_cast<std::size_t>(got));
    // Replies: CSI row ; column R, then CSI ? ... c.
    for (std::size_t start = replies.find("\x1b["); start != std::string::npos;
         start = replies.find("\x1b[", start + 1)) {
      std::size_t end = replies.find_first_not_of("0123456789;?", start + 2);
      if (end == std::string::npos) break;
      if (replies[end] == 'R' && !known) {
        // A reply's numbers come from outside: one too long for an int is no position.
        int r = 0;
        int c = 0;
        const char* const last = replies.data() + end;
        const auto [afterRow, rowError] = std::from_chars(replies.data() + start + 2, last, r);
        const bool rowRead = rowError == std::errc{} && afterRow != last && *afterRow == ';';
        const auto [afterColumn, columnError] =
            rowRead ? std::from_chars(afterRow + 1, last, c) : std::from_chars_result{};
        if (rowRead && columnError == std::errc{} && afterColumn == last && r > 0 && c > 0) {
          row = r - 1;
          column = c - 1;
          known = true;
        }
      } else if (replies[end] == 'c' && replies[start + 2] == '?') {
        ended = true;
      }
    }
  }
  // Replies that come late, or typeahead mixed in with them, must not reach the shell.
  ::tcsetattr(fd_, TCSAFLUSH, &savedMode);
  modeAltered = 0;
  return known;
}

void ControllingTerminal::AwaitKey() {
  SleepMilliseconds(500);
  ::tcflush(fd_, TCIFLUSH);
  termios found;
  if (::tcgetattr(fd_, &found) != 0) return;
  termios raw = found;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
  raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  savedMode = found;
  modeAltered = 1;
  ::tcsetattr(fd_, TCSANOW, &raw);
  unsigned char key = 0;
  ssize_t got;
  do {
    got = ::read(fd_, &key, 1);
  } while (got < 0 && errno == EINTR);
  if (got == 1) {
    unsigned char next = 0;
    if (key == 0x1B && ReadFollowing(fd_, next)) {
      // CSI and SS3 keys (arrows, function keys) end with their final byte.
      if (next == '[') {
        while (ReadFollowing(fd_, next) && !(next >= 0x40 && next <= 0x7E)) {
        }
      } else if (next == 'O') {
        ReadFollowing(fd_, next);
      }
    } else if (key >= 0xC2 && key <= 0xF4) {
      int more = key >= 0xF0 ? 3 : key >= 0xE0 ? 2 : 1;
      while (more-- > 0 && ReadFollowing(fd_, next)) {
      }
    }
  }
  ::tcsetattr(fd_, TCSANOW, &found);
  modeAltered = 0;
}

bool IsTeletype() {
  const char* term = std::getenv("TERM");
  return term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0;
}

bool WantsNoColour() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
}

}  // namespace

std::unique_ptr<TerminalSession> OpenControllingTerminal() {
  if (terminalDescriptor >= 0) return nullptr;  // one session per process
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  termios mode;
  if (::tcgetattr(fd, &mode) != 0) {
    ::close(fd);
    return nullptr;
  }
  winsize size{};
  int columns = 80;
  int rows = 24;
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns = size.ws_col;
    rows = size.ws_row;
  }
  if (columns < 2 || rows < 2) {
    ::close(fd);
    return nullptr;
  }
  columns = std::min(columns, 255);
  rows = std::min(rows, 255);

  savedMode = mode;
  modeAltered = 0;
  drawn = 0;
  coloured = 0;
  regionSet = 0;
  cursorHidden = 0;
  cursorInPlace = 1;
  terminalDescriptor = fd;
  restored = 0;
  static bool registered = false;
  if (!registered) {
    (void)std::atexit(RestoreAtExit);
    registered = true;
  }
  CatchEndingSignal(SIGHUP, &previousHangup);
  CatchEndingSignal(SIGTERM, &previousTerminate);
  return std::make_unique<ControllingTerminal>(fd, columns, rows, IsTeletype(), WantsNoColour());
}

}  // namespace pellix::platform
