// The terminal device and its one restore routine.
#include "platform/terminal_device.h"

#include <cerrno>
#include <csignal>
#include <cstddef>

#include "platform/system_calls.h"

namespace pellix::platform {

namespace {

// Everything the restore routine reads, kept where a signal handler may read it.
struct RestoreState {
  volatile std::sig_atomic_t descriptor = -1;
  volatile std::sig_atomic_t restored = 1;
  volatile std::sig_atomic_t modeAltered = 0;  // savedMode must be put back
  volatile std::sig_atomic_t drawn = 0;        // sequences were sent
  volatile std::sig_atomic_t coloured = 0;     // the terminal's attributes are not reset
  volatile std::sig_atomic_t regionSet = 0;    // a scroll region may be in force
  volatile std::sig_atomic_t cursorHidden = 0;
  volatile std::sig_atomic_t cursorInPlace = 1;  // the cursor stands at the console's cursor
  volatile std::sig_atomic_t consoleRow = 0;     // the console's cursor, 0-based
  volatile std::sig_atomic_t consoleColumn = 0;
  termios foundMode{};  // as the terminal was taken over
  termios savedMode{};  // what the restore routine puts back
  struct sigaction previousHangup {};
  struct sigaction previousTerminate {};
};

RestoreState state;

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

// Async-signal-safe: a fixed buffer and write only.
void UndoDrawing(int descriptor) {
  char bytes[64];
  std::size_t length = 0;
  if (state.regionSet) AppendText(bytes, length, "\x1b[r");
  if (state.coloured) AppendText(bytes, length, "\x1b[0m");
  if (!state.cursorInPlace || state.regionSet) {
    AppendText(bytes, length, "\x1b[");
    AppendNumber(bytes, length, state.consoleRow + 1);
    AppendText(bytes, length, ";");
    AppendNumber(bytes, length, state.consoleColumn + 1);
    AppendText(bytes, length, "H");
  }
  if (state.cursorHidden) AppendText(bytes, length, "\x1b[?25h");
  const char* next = bytes;
  while (length > 0) {
    long written = systemCalls.write(descriptor, next, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    next += written;
    length -= static_cast<std::size_t>(written);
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
  systemCalls.sigaction(signalNumber, &standard, nullptr);
  (void)systemCalls.raise(signalNumber);  // held until this handler returns
  errno = savedErrno;
}

void CatchEndingSignal(int signalNumber, struct sigaction* previous) {
  systemCalls.sigaction(signalNumber, nullptr, previous);
  if (previous->sa_handler == SIG_IGN) return;  // started under nohup: stay deaf to it
  struct sigaction action {};
  action.sa_handler = EndBySignal;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGHUP);
  sigaddset(&action.sa_mask, SIGTERM);
  systemCalls.sigaction(signalNumber, &action, nullptr);
}

}  // namespace

// ============================================================================================
// Taking the terminal over and giving it back
// ============================================================================================

void BeginTerminal(int descriptor, const termios& foundMode) {
  state.foundMode = foundMode;
  state.savedMode = foundMode;
  state.modeAltered = 0;
  state.drawn = 0;
  state.coloured = 0;
  state.regionSet = 0;
  state.cursorHidden = 0;
  state.cursorInPlace = 1;
  state.descriptor = descriptor;
  state.restored = 0;
  static bool registered = false;
  if (!registered) {
    (void)systemCalls.atexit(RestoreAtExit);
    registered = true;
  }
  CatchEndingSignal(SIGHUP, &state.previousHangup);
  CatchEndingSignal(SIGTERM, &state.previousTerminate);
}

void EndTerminal() {
  const int descriptor = state.descriptor;
  RestoreTerminal();
  systemCalls.sigaction(SIGHUP, &state.previousHangup, nullptr);
  systemCalls.sigaction(SIGTERM, &state.previousTerminate, nullptr);
  state.descriptor = -1;
  systemCalls.close(descriptor);
}

bool TerminalInUse() {
  return state.descriptor >= 0;
}

void RestoreTerminal() {
  if (state.restored) return;
  state.restored = 1;
  const int descriptor = state.descriptor;
  if (descriptor < 0) return;
  if (state.drawn) UndoDrawing(descriptor);
  if (state.modeAltered) {
    systemCalls.tcsetattr(descriptor, TCSANOW, &state.savedMode);
    state.modeAltered = 0;
  }
}

// ============================================================================================
// Modes
// ============================================================================================

const termios& FoundMode() {
  return state.foundMode;
}

bool AlterMode(int descriptor, const termios& back, const termios& wanted) {
  state.savedMode = back;
  state.modeAltered = 1;
  if (systemCalls.tcsetattr(descriptor, TCSANOW, &wanted) != 0) {
    state.modeAltered = 0;
    return false;
  }
  return true;
}

void PutBackMode(int descriptor, int when) {
  systemCalls.tcsetattr(descriptor, when, &state.savedMode);
  state.modeAltered = 0;
}

// ============================================================================================
// What the terminal shows
// ============================================================================================

void NoteDrawn() {
  state.drawn = 1;
}

void NoteRegionSet() {
  state.regionSet = 1;
}

void NoteWritten(bool coloured, bool cursorHidden) {
  state.regionSet = 0;  // every write that sets a region ends by resetting it
  state.coloured = coloured;
  state.cursorHidden = cursorHidden;
}

// Kept consistent against a signal in between: not in place until row and column are both new.
void NoteConsoleCursor(int row, int column, bool inPlace) {
  state.cursorInPlace = 0;
  state.consoleRow = row;
  state.consoleColumn = column;
  state.cursorInPlace = inPlace;
}

// ============================================================================================
// Writing and waiting
// ============================================================================================

HeldSignals::HeldSignals() {
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGHUP);
  sigaddset(&ending, SIGTERM);
  systemCalls.sigprocmask(SIG_BLOCK, &ending, &previous_);
}

HeldSignals::~HeldSignals() {
  systemCalls.sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

void WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    long written = systemCalls.write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the terminal is gone: nothing more to show
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

long long SteadyMilliseconds() {
  timespec now{};
  systemCalls.clockGettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

bool AwaitInput(int descriptor, long long deadline) {
  for (;;) {
    const long long left = deadline - SteadyMilliseconds();
    if (left < 0) return false;
    pollfd entry{descriptor, POLLIN, 0};
    int ready = systemCalls.poll(&entry, 1, static_cast<int>(left));
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return false;
  }
}

}  // namespace pellix::platform
