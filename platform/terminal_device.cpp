// The terminal device and its one restore routine.
#include "platform/terminal_device.h"

#include <cerrno>
#include <csignal>
#include <cstddef>

#include "platform/system_calls.h"

namespace pellix::platform {

namespace {

constexpr int kStoppingSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int kWriteRetryMs = 50;

// Everything the restore routine reads, kept where a signal handler may read it.
struct RestoreState {
  volatile std::sig_atomic_t descriptor = -1;
  volatile std::sig_atomic_t restored = 1;
  volatile std::sig_atomic_t modeChanged = 0;  // the run's mode is not the found one
  volatile std::sig_atomic_t drawn = 0;        // sequences were sent
  volatile std::sig_atomic_t coloured = 0;     // the terminal's attributes are not reset
  volatile std::sig_atomic_t regionSet = 0;    // a scroll region may be in force
  volatile std::sig_atomic_t cursorHidden = 0;
  volatile std::sig_atomic_t cursorInPlace = 1;  // the cursor stands at the console's cursor
  volatile std::sig_atomic_t consoleRow = 0;     // the console's cursor on the terminal
  volatile std::sig_atomic_t consoleColumn = 0;
  volatile std::sig_atomic_t replyOwed = 0;
  volatile std::sig_atomic_t replyStage = 0;  // how much of the closing reply has come
  volatile long long replyDeadline = 0;
  volatile std::sig_atomic_t resumed = 0;
  termios foundMode{};  // as the terminal was taken over
  termios runMode{};    // what the run works in, entered again after a stop
  struct sigaction previousHangup {};
  struct sigaction previousTerminate {};
  struct sigaction previousStop[3]{};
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

// Async-signal-safe. The terminal's descriptor does not block: a terminal that takes nothing
// more is waited for and tried again now and then, since the room that the line discipline
// frees when it drops output (at Ctrl-C or Ctrl-\) wakes no writer that blocks.
void WriteBytes(int descriptor, const char* next, std::size_t length) {
  while (length > 0) {
    const long written =
        RetryInterrupted([&] { return systemCalls.write(descriptor, next, length); });
    if (written < 0 && errno == EAGAIN) {
      pollfd entry{descriptor, POLLOUT, 0};
      systemCalls.poll(&entry, 1, kWriteRetryMs);
      continue;
    }
    if (written <= 0) break;
    next += written;
    length -= static_cast<std::size_t>(written);
  }
}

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
  WriteBytes(descriptor, bytes, length);
  state.regionSet = 0;
  state.coloured = 0;
  state.cursorInPlace = 1;
}

// Async-signal-safe: reads what comes until the closing reply or the deadline, with echo off,
// and drops it. Keys typed before the reply's last byte go with it.
void AwaitOwedReply(int descriptor) {
  termios quiet = state.foundMode;
  quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  quiet.c_lflag |= NOFLSH;  // a key meanwhile must not drop the sequences just sent
  quiet.c_cc[VMIN] = 0;
  quiet.c_cc[VTIME] = 0;
  if (systemCalls.tcsetattr(descriptor, TCSANOW, &quiet) != 0) return;
  state.modeChanged = 1;
  while (state.replyOwed && AwaitInput(descriptor, state.replyDeadline)) {
    unsigned char byte = 0;
    const long got = RetryInterrupted([&] { return systemCalls.read(descriptor, &byte, 1); });
    if (got <= 0) break;
    NoteReplyByte(byte);
  }
  state.replyOwed = 0;
}

// Async-signal-safe: the terminal as the run found it, for a stop or the end. In the
// background the mode in force is the shell's, and stays.
void LeaveTerminal() {
  const int descriptor = state.descriptor;
  if (descriptor < 0 || state.restored) return;
  if (state.drawn) UndoDrawing(descriptor);
  if (!InForeground(descriptor)) return;
  if (state.replyOwed) AwaitOwedReply(descriptor);
  if (state.modeChanged) systemCalls.tcsetattr(descriptor, TCSANOW, &state.foundMode);
}

// Async-signal-safe: the run's state again after a stop, unless the process now runs in the
// background, where the terminal is the shell's (a later stop and continue brings it back).
void EnterTerminalAgain() {
  const int descriptor = state.descriptor;
  if (descriptor < 0 || state.restored) return;
  state.resumed = 1;
  if (!InForeground(descriptor)) return;
  if (state.modeChanged) systemCalls.tcsetattr(descriptor, TCSANOW, &state.runMode);
  if (state.drawn && state.cursorHidden) WriteBytes(descriptor, "\x1b[?25l", 6);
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

// Leaves the terminal sane, stops as the signal would have stopped us, and once continued
// enters the run's state again. In an orphaned process group the stop does not happen and the
// run simply goes on.
extern "C" void StopBySignal(int signalNumber) {
  const int savedErrno = errno;
  LeaveTerminal();
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  struct sigaction ours {};
  systemCalls.sigaction(signalNumber, &standard, &ours);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  systemCalls.sigprocmask(SIG_UNBLOCK, &only, nullptr);
  (void)systemCalls.raise(signalNumber);  // stopped here until continued
  systemCalls.sigprocmask(SIG_BLOCK, &only, nullptr);
  systemCalls.sigaction(signalNumber, &ours, nullptr);
  EnterTerminalAgain();
  errno = savedErrno;
}

void AddHeldSignals(sigset_t& set) {
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGTERM);
  for (int signalNumber : kStoppingSignals) sigaddset(&set, signalNumber);
}

void CatchSignal(int signalNumber, void (*handler)(int), struct sigaction* previous) {
  systemCalls.sigaction(signalNumber, nullptr, previous);
  if (previous->sa_handler == SIG_IGN) return;  // started deaf to it (nohup): stay so
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  AddHeldSignals(action.sa_mask);
  // A mode change refused while in the background is tried again once in the foreground.
  action.sa_flags = handler == StopBySignal ? SA_RESTART : 0;
  systemCalls.sigaction(signalNumber, &action, nullptr);
}

}  // namespace

// ============================================================================================
// Taking the terminal over and giving it back
// ============================================================================================

void BeginTerminal(int descriptor, const termios& foundMode) {
  state.foundMode = foundMode;
  state.runMode = foundMode;
  state.modeChanged = 0;
  state.drawn = 0;
  state.coloured = 0;
  state.regionSet = 0;
  state.cursorHidden = 0;
  state.cursorInPlace = 1;
  state.replyOwed = 0;
  state.replyStage = 0;
  state.resumed = 0;
  state.descriptor = descriptor;
  state.restored = 0;
  static bool registered = false;
  if (!registered) {
    (void)systemCalls.atexit(RestoreAtExit);
    registered = true;
  }
  CatchSignal(SIGHUP, EndBySignal, &state.previousHangup);
  CatchSignal(SIGTERM, EndBySignal, &state.previousTerminate);
  for (int i = 0; i < 3; ++i)
    CatchSignal(kStoppingSignals[i], StopBySignal, &state.previousStop[i]);
}

void EndTerminal() {
  const int descriptor = state.descriptor;
  RestoreTerminal();
  systemCalls.sigaction(SIGHUP, &state.previousHangup, nullptr);
  systemCalls.sigaction(SIGTERM, &state.previousTerminate, nullptr);
  for (int i = 0; i < 3; ++i)
    systemCalls.sigaction(kStoppingSignals[i], &state.previousStop[i], nullptr);
  state.descriptor = -1;
  systemCalls.close(descriptor);
}

bool TerminalInUse() {
  return state.descriptor >= 0;
}

void RestoreTerminal() {
  if (state.restored) return;
  LeaveTerminal();
  state.modeChanged = 0;
  state.restored = 1;
}

bool InForeground(int descriptor) {
  return systemCalls.tcgetpgrp(descriptor) == systemCalls.getpgrp();
}

// ============================================================================================
// Modes and replies
// ============================================================================================

const termios& FoundMode() {
  return state.foundMode;
}

const termios& RunMode() {
  return state.runMode;
}

bool SetRunMode(int descriptor, const termios& mode) {
  {
    HeldSignals held;  // a stop meanwhile would enter a mode half written
    state.runMode = mode;
    state.modeChanged = 1;
  }
  return systemCalls.tcsetattr(descriptor, TCSANOW, &mode) == 0;
}

void NoteReplyOwed(long long deadline) {
  state.replyDeadline = deadline;
  state.replyStage = 0;
  state.replyOwed = 1;
}

bool ReplyOwed() {
  return state.replyOwed != 0;
}

// The closing reply is ESC [ ? followed by digits and semicolons, then c.
bool NoteReplyByte(unsigned char byte) {
  if (!state.replyOwed) return false;
  const int stage = state.replyStage;
  if (byte == 0x1B) {
    state.replyStage = 1;
  } else if (stage == 1) {
    state.replyStage = byte == '[' ? 2 : 0;
  } else if (stage == 2) {
    state.replyStage = byte == '?' ? 3 : 0;
  } else if (stage == 3 && byte == 'c') {
    state.replyStage = 0;
    state.replyOwed = 0;
    return true;
  } else if (stage == 3) {
    state.replyStage = (byte >= '0' && byte <= '9') || byte == ';' ? 3 : 0;
  }
  return false;
}

bool TakeResumed() {
  if (!state.resumed) return false;
  state.resumed = 0;
  return true;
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
  sigset_t held;
  sigemptyset(&held);
  AddHeldSignals(held);
  systemCalls.sigprocmask(SIG_BLOCK, &held, &previous_);
}

HeldSignals::~HeldSignals() {
  systemCalls.sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

void WriteAll(int descriptor, std::string_view bytes) {
  WriteBytes(descriptor, bytes.data(), bytes.size());
}

bool AwaitInput(int descriptor, long long deadline) {
  for (;;) {
    const long long left = deadline - MonotonicMilliseconds();
    if (left < 0) return false;
    pollfd entry{descriptor, POLLIN, 0};
    int ready = systemCalls.poll(&entry, 1, static_cast<int>(left));
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return false;
  }
}

}  // namespace pellix::platform
