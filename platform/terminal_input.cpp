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
constexpr long long kFollowingByteWaitMs = 50;

// Looks through the replies so far (CSI row ; column R, then CSI ? ... c): takes the first
// position that reads as one, and tells whether the closing reply has come.
bool ScanReplies(const std::string& replies, std::optional<CursorPlace>& place) {
  bool ended = false;
  for (std::size_t start = replies.find("\x1b["); start != std::string::npos;
       start = replies.find("\x1b[", start + 1)) {
    const std::size_t end = replies.find_first_not_of("0123456789;?", start + 2);
    if (end == std::string::npos) break;
    if (replies[end] == 'R' && !place) {
      place = ParseCursorReply(std::string_view(replies).substr(start + 2, end - start - 2));
    } else if (replies[end] == 'c' && replies[start + 2] == '?') {
      ended = true;
    }
  }
  return ended;
}

// Reads replies until the closing one, or for a second at most.
std::optional<CursorPlace> ReadCursorReplies(int descriptor) {
  const long long deadline = SteadyMilliseconds() + kReplyWaitMs;
  std::string replies;
  std::optional<CursorPlace> place;
  bool ended = false;
  while (!ended && AwaitInput(descriptor, deadline)) {
    char chunk[64];
    const long got = systemCalls.read(descriptor, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    replies.append(chunk, static_cast<std::size_t>(got));
    ended = ScanReplies(replies, place);
  }
  return place;
}

// A byte of a key that sends several, if it comes soon.
bool ReadFollowing(int descriptor, unsigned char& byte) {
  if (!AwaitInput(descriptor, SteadyMilliseconds() + kFollowingByteWaitMs)) return false;
  return systemCalls.read(descriptor, &byte, 1) == 1;
}

// Reads one key: a key that sends several bytes (an escape sequence, a UTF-8 character) is
// read whole, so that none of it is left for the shell.
void ReadKey(int descriptor) {
  unsigned char key = 0;
  long got;
  do {
    got = systemCalls.read(descriptor, &key, 1);
  } while (got < 0 && errno == EINTR);
  if (got != 1) return;
  unsigned char next = 0;
  if (key == 0x1B && ReadFollowing(descriptor, next)) {
    // CSI and SS3 keys (arrows, function keys) end with their final byte.
    if (next == '[') {
      while (ReadFollowing(descriptor, next) && !(next >= 0x40 && next <= 0x7E)) {
      }
    } else if (next == 'O') {
      ReadFollowing(descriptor, next);
    }
  } else if (key >= 0xC2 && key <= 0xF4) {
    int more = key >= 0xF0 ? 3 : key >= 0xE0 ? 2 : 1;
    while (more-- > 0 && ReadFollowing(descriptor, next)) {
    }
  }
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
  if (systemCalls.tcgetpgrp(descriptor) != systemCalls.getpgrp()) return std::nullopt;
  termios quiet = FoundMode();
  quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  quiet.c_cc[VMIN] = 0;
  quiet.c_cc[VTIME] = 0;
  if (!AlterMode(descriptor, FoundMode(), quiet)) return std::nullopt;
  WriteAll(descriptor, "\x1b[6n\x1b[c");
  const std::optional<CursorPlace> place = ReadCursorReplies(descriptor);
  // Replies that come late, or typeahead mixed in with them, must not reach the shell.
  PutBackMode(descriptor, TCSAFLUSH);
  return place;
}

// Waits 500 ms, discards every key typed so far, then waits for one key in a mode that hands
// over each byte unseen, and puts the mode back as it found it.
void TerminalKeyboard::AwaitKey() {
  SleepMilliseconds(500);
  systemCalls.tcflush(descriptor_, TCIFLUSH);
  termios found;
  if (systemCalls.tcgetattr(descriptor_, &found) != 0) return;
  termios raw = found;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
  raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  AlterMode(descriptor_, found, raw);
  ReadKey(descriptor_);
  PutBackMode(descriptor_, TCSANOW);
}

}  // namespace pellix::platform
