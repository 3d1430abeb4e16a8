// The rules of one line, or one numeric field, written once for every way of reading it.
//
// A line ends at a CR (a LF behind it belongs to the line end on a file or a pipe); a LF alone
// does not end it, nor does a CR right behind line feeds; a NUL is dropped; a string keeps at
// most kStringLimit bytes and the rest of the line is read and dropped. A numeric field also
// ends at a comma or a blank and skips the blanks in front of it.
//
// The rules walk the bytes through a Reading: ByteByByte hands out nothing but single bytes, as
// the rules are written; InRuns also hands out the plain run behind each byte, straight from the
// buffer. A Destination takes what a line keeps: the whole text, or only its first byte.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/frame.h"
#include "runtime/input_channel.h"
#include "runtime/line_scan.h"
#include "runtime/text_input.h"

namespace pellix {

class ByteByByte {
 public:
  explicit ByteByByte(InputChannel& channel) : channel_(channel) {}
  // The plain bytes right behind the byte just taken, taken with it: none.
  std::string_view Run() { return {}; }

 protected:
  InputChannel& channel_;
};

class InRuns : public ByteByByte {
 public:
  using ByteByByte::ByteByByte;
  std::string_view Run() {
    const unsigned char* run = channel_.Here();
    const std::uint16_t runEnd = channel_.NextMarked();
    const std::size_t length = runEnd - channel_.bufferPosition;
    channel_.bufferPosition = runEnd;
    return {reinterpret_cast<const char*>(run), length};
  }
};

// The usual line of a channel read in runs lies whole in the buffer, and so does the byte after
// its CR, with nothing in between that needs attention: then it is taken as the bytes one at a
// time would take it (the LF behind the CR belongs to the line end, a Ctrl-Z there ends the
// data) and its text is returned, valid until the channel reads again. Else nothing is taken.
// A channel whose data has ended never has such a line: the end was met either with the buffer
// used up or at a Ctrl-Z that stays at the buffer's position.
[[gnu::always_inline]] inline std::optional<std::string_view> TakeWholeLine(InputChannel& channel) {
  if (!channel.readsInRuns) return std::nullopt;
  const std::uint16_t lineEnd = channel.NextMarked();
  if (lineEnd + 1 >= channel.bufferCount || channel.buffer[lineEnd] != '\r') return std::nullopt;
  const unsigned char* start = channel.Here();
  const unsigned char behind = channel.buffer[lineEnd + 1];
  if (behind == kEndOfFileByte) channel.hasMoreData = false;
  const std::size_t length = lineEnd - channel.bufferPosition;
  channel.bufferPosition = static_cast<std::uint16_t>(lineEnd + (behind == '\n' ? 2 : 1));
  return std::string_view(reinterpret_cast<const char*>(start), length);
}

// The rules, for every line that is not whole in the buffer and for every numeric field.
template <class Reading, class Destination>
[[gnu::noinline]] void ReadFieldInParts(InputChannel& channel, FieldMode mode, Destination& text) {
  Reading in(channel);
  const bool numeric = mode == FieldMode::kNumeric;
  int byte = NextByte(channel);
  if (byte == kEnd) RaiseError(ErrorCode::kInputPastEndOfFile);
  while (numeric && byte == ' ') {
    byte = NextByte(channel);
    if (byte == kEnd) RaiseError(ErrorCode::kInputPastEndOfFile);
  }
  text.Start();
  for (;;) {
    if (byte == '\r') {
      FinishLine(channel);
      break;
    }
    if (byte == '\n') {
      // A line feed alone does not end a line, nor does a CR right behind line feeds.
      do {
        text.Take(static_cast<char>(byte));
        byte = NextByte(channel);
      } while (byte == '\n');
      if (byte == '\r') {
        if (!numeric) text.Take(static_cast<char>(byte));
        byte = NextByte(channel);
      }
      if (byte == kEnd) break;
      continue;
    }
    if (numeric && byte == ',') break;
    if (numeric && byte == ' ') {
      FinishDelimitedField(channel);
      break;
    }
    if (byte != 0) text.Take(static_cast<char>(byte));
    if (!numeric) text.Take(in.Run());
    byte = NextByte(channel);
    if (byte == kEnd) break;
  }
  text.Finish();
}

// One line of the channel that TakeWholeLine did not take, by the rules: in runs where the
// channel allows it, byte by byte where it does not.
template <class Destination>
void ReadLineInParts(InputChannel& channel, Destination& text) {
  if (channel.readsInRuns) {
    ReadFieldInParts<InRuns>(channel, FieldMode::kLine, text);
  } else {
    ReadFieldInParts<ByteByByte>(channel, FieldMode::kLine, text);
  }
}

// ============================================================================================
// Destinations
// ============================================================================================

// Every byte into a string, up to the string limit.
class LineText {
 public:
  explicit LineText(std::string& text) : text_(text) {}
  void Start() { text_.clear(); }
  void Take(char byte) {
    if (text_.size() < kStringLimit) text_ += byte;
  }
  void Take(std::string_view run) {
    const std::size_t room = kStringLimit - std::min(text_.size(), kStringLimit);
    text_.append(run.data(), std::min(run.size(), room));
  }
  void Finish() {}

 private:
  std::string& text_;
};

// Into a string that changes only once the line has been read without a run-time error: a line
// read in parts is gathered aside first.
class KeptLineText {
 public:
  KeptLineText(std::string& line, std::string& aside)
      : line_(line), aside_(aside), gathered_(aside) {}
  void Start() { gathered_.Start(); }
  void Take(char byte) { gathered_.Take(byte); }
  void Take(std::string_view run) { gathered_.Take(run); }
  void Finish() { line_.assign(aside_); }

 private:
  std::string& line_;
  std::string& aside_;
  LineText gathered_;
};

// Only the first byte of the line.
class FirstByte {
 public:
  static LineStart Of(std::string_view line) {
    if (line.empty()) return {};
    return {false, line.front()};
  }
  void Start() {}
  void Take(char byte) {
    if (start_.empty) start_ = {false, byte};
  }
  void Take(std::string_view run) {
    if (!run.empty()) Take(run.front());
  }
  void Finish() {}
  LineStart start() const { return start_; }

 private:
  LineStart start_;
};

}  // namespace pellix
