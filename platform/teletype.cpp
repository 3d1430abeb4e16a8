// The teletype: the console's text as lines.
#include "platform/teletype.h"

#include "platform/cells.h"
#include "platform/process.h"
#include "platform/terminal_device.h"

namespace pellix::platform {

void Teletype::Send() {
  if (buffer_.empty()) return;
  {
    HeldSignals held;
    WriteAll(descriptor_, buffer_);
  }
  buffer_.clear();
}

void Teletype::EndLine() {
  buffer_ += lineEnd_;
  column_ = 0;
  fresh_ = false;
}

void Teletype::WriteCharacters(int, int, std::string_view characters, std::uint8_t) {
  around_ = false;
  bool multiByte = false;
  column_ += AppendGlyphs(buffer_, characters, columns_, multiByte);
  fresh_ = false;
}

void Teletype::ScrollUp(int top, int bottom, int lines, std::uint8_t) {
  around_ = false;
  if (lines >= bottom - top + 1) {
    // A clear: what follows starts on a line of its own.
    if (column_ != 0) buffer_ += lineEnd_;
    row_ = top;
  } else {
    // The shell left the teletype on a fresh line: the scroll owed at the start is done.
    if (!fresh_) buffer_ += lineEnd_;
    row_ = bottom;
  }
  column_ = 0;
  fresh_ = false;
}

void Teletype::JoinMarks(int, int, std::string_view, std::string_view marks, std::uint8_t) {
  around_ = false;
  buffer_.append(marks);
  fresh_ = false;
}

// A new line of the console is a line end; any other move is not shown.
void Teletype::SetCursor(int row, int column) {
  if (column == 0 && row == row_ + 1 && !around_) EndLine();
  row_ = row;
}

void Teletype::Beep(int durationMs) {
  buffer_ += '\a';
  Send();
  if (durationMs > 0) SleepMilliseconds(durationMs);
}

void Teletype::Flush() {
  Send();
  around_ = true;
}

}  // namespace pellix::platform
