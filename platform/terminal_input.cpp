// The terminal's replies and keys.
#include "platform/terminal_input.h"

#include <termios.h>

#include <cerrno>
#include <charconv>
#include <string>

#include "platform/process.h"
#include "platform/system_calls.h"
#include "platform/terminal_device.h"

namespace pellix::platform {

namespace {

constexpr long long kReplyWaitMs = 1000;
// A reply later than kReplyWaitMs is still awaited at the end of the run (or before a stop)
// until this long after the question, and dropped.
constexpr long long kOwedReplyWaitMs = 2000;
constexpr long long kFollowingByteWaitMs = 50;

// Looks through the replies so far (CSI row ; column R, then CSI ? ... c) up to the closing
// one: takes the last position that reads as one, since a key typed ahead that looks like a
// position (Shift-F3 is CSI 1 ; 2 R) comes before the terminal's own reply.
void ScanReplies(const std::string& replies, std::optional<CursorPlace>& place) {
  for (std::size_t start = replies.find("\x1b["); start != std::string::npos;
       start = replies.find("\x1b[", start + 1)) {
    const std::size_t end = replies.find_first_not_of("0123456789;?", start + 2);
    if (end == std::string::npos) break;
    if (replies[end] == 'R') {
      if (const std::optional<CursorPlace> reply =
              ParseCursorReply(std::string_view(replies).substr(start + 2, end - start - 2))) {
        place = reply;
      }
    } else if (replies[end] == 'c' && replies[start + 2] == '?') {
      return;
    }
  }
}

// Reads replies until the closing one, or for a second at most; byte by byte, so that nothing
// after the closing reply is taken from the shell.
std::optional<CursorPlace> ReadCursorReplies(int descriptor) {
  const long long deadline = MonotonicMilliseconds() + kReplyWaitMs;
  std::string replies;
  std::optional<CursorPlace> place;
  bool ended = false;
  while (!ended && AwaitInput(descriptor, deadline)) {
    unsigned char byte = 0;
    const long got = RetryInterrupted([&] { return systemCalls.read(descriptor, &byte, 1); });
    if (got <= 0) break;
    replies += static_cast<char>(byte);
    ended = NoteReplyByte(byte);
  }
  ScanReplies(replies, place);
  return place;
}

// A byte of a key that sends several, if it comes soon.
bool ReadFollowing(int descriptor, unsigned char& byte) {
  if (!AwaitInput(descriptor, MonotonicMilliseconds() + kFollowingByteWaitMs)) return false;
  return systemCalls.read(descriptor, &byte, 1) == 1;
}

// Reads one key: a key that sends several bytes (an escape sequence, a UTF-8 character) is
// read whole, so that none of it is left for the shell. False when none could be read; a reply
// of the terminal that was still owed is read whole and is no key.
bool ReadKey(int descriptor, bool& wasReply) {
  unsigned char key = 0;
  long got;
  do {
    // The descriptor does not block: wait for the key first.
    pollfd entry{descriptor, POLLIN, 0};
    systemCalls.poll(&entry, 1, -1);
    got = RetryInterrupted([&] { return systemCalls.read(descriptor, &key, 1); });
  } while (got < 0 && errno == EAGAIN);
  if (got != 1) return false;
  wasReply = false;
  const bool owed = ReplyOwed();
  NoteReplyByte(key);
  unsigned char next = 0;
  if (key == 0x1B && ReadFollowing(descriptor, next)) {
    NoteReplyByte(next);
    // CSI and SS3 keys (arrows, function keys) end with their final byte.
    if (next == '[') {
      bool ended = false;
      while (ReadFollowing(descriptor, next)) {
        ended = NoteReplyByte(next);
        if (next >= 0x40 && next <= 0x7E) break;
      }
      wasReply = owed && (ended || next == 'R');
    } else if (next == 'O') {
      ReadFollowing(descriptor, next);
    }
  } else if (key >= 0xC2 && key <= 0xF4) {
    int more = key >= 0xF0 ? 3 : key >= 0xE0 ? 2 : 1;
    while (more-- > 0 && ReadFollowing(descriptor, next)) {
    }
  }
  return true;
}

}  // namespace

std::optional<CursorPlace> ParseCursorReply(std::string_view numbers) {
  // A reply's numbers come from outside: one too long for an int is no position.
  int row = 0;
  int column = 0;
  const char* const last = numbers.data() + numbers.size();
  const auto [afterRow, rowError] = std::from_chars(numbers.data(), last, row);
  if (rowError != std::errc{} || afterRow == last || *afterRow != ';') return std::nullopt;
  const auto [afterColumn, columnError] = std::from_chars(afterRow + 1, last, column);
  if (columnError != std::errc{} || afterColumn != last || row <= 0 || column <= 0) {
    return std::nullopt;
  }
  return CursorPlace{row - 1, column - 1};
}

std::optional<CursorPlace> AskCursorPlace(int descriptor) {
  // In the background: do not ask.
  if (!InForeground(descriptor)) return std::nullopt;
  const termios running = RunMode();
  termios quiet = running;
  quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  quiet.c_cc[VMIN] = 0;
  quiet.c_cc[VTIME] = 0;
  if (!SetRunMode(descriptor, quiet)) {
    SetRunMode(descriptor, running);
    return std::nullopt;
  }
  // Owed from now on: a reply later than the wait below is dropped at the end of the run.
  NoteReplyOwed(MonotonicMilliseconds() + kOwedReplyWaitMs);
  WriteAll(descriptor, "\x1b[6n\x1b[c");
  const std::optional<CursorPlace> place = ReadCursorReplies(descriptor);
  // Echo stays off: a late reply is neither shown nor, once dropped, left for the shell; keys
  // typed from now on are kept for it. A reply sent twice, or keys mixed in with the replies,
  // go now.
  SetRunMode(descriptor, running);
  if (!ReplyOwed()) systemCalls.tcflush(descriptor, TCIFLUSH);
  return place;
}

// Waits 500 ms, discards every key typed so far, then waits for one key in a mode that hands
// over each byte unseen, and puts the run's mode back.
void TerminalKeyboard::AwaitKey() {
  SleepMilliseconds(500);
  systemCalls.tcflush(descriptor_, TCIFLUSH);
  const termios running = RunMode();
  termios raw = running;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
  raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (SetRunMode(descriptor_, raw)) {
    bool wasReply = false;
    while (ReadKey(descriptor_, wasReply) && wasReply) {
    }
  }
  SetRunMode(descriptor_, running);
}

}  // namespace pellix::platform
