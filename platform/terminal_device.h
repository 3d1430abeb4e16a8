// The controlling terminal as a device, under the screen, the teletype and the keyboard: its
// descriptor, the mode it was found in, whole writes, bounded waits for input, and the one
// restore routine that puts the terminal right at every end (the normal one, exit() and the
// ending signals SIGHUP and SIGTERM).
//
// What the restore routine must undo lives in one small struct where a signal handler may read
// it; the drawing side keeps it current through the Note functions below.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

namespace pellix::platform {

// Takes the terminal over: remembers its descriptor and mode for the restore routine, which
// runs at exit and on an ending signal from now on. One terminal per process.
void BeginTerminal(int descriptor, const termios& foundMode);
// Runs the restore routine, gives the ending signals back their former actions and closes the
// descriptor.
void EndTerminal();
// A terminal is taken over and not yet ended.
bool TerminalInUse();

// Async-signal-safe: sends what undoes the drawing (scroll region, colours, the cursor's place
// and visibility), then puts the found mode back. Runs once per terminal.
void RestoreTerminal();

// The mode the terminal was in when it was taken over.
const termios& FoundMode();
// Switches to `wanted`; until PutBackMode, the restore routine puts `back` in force. False when
// the terminal refused the mode (then there is nothing to put back).
bool AlterMode(int descriptor, const termios& back, const termios& wanted);
// Puts back the mode AlterMode saved; `when` is TCSANOW, or TCSAFLUSH to drop pending input.
void PutBackMode(int descriptor, int when);

// What the terminal shows, for the restore routine.
void NoteDrawn();      // sequences were sent
void NoteRegionSet();  // a scroll region may be in force
// A write went out whole: any scroll region is reset, and the colours and the cursor's
// visibility are as given.
void NoteWritten(bool coloured, bool cursorHidden);
// The console's cursor (0-based), and whether the terminal's cursor stands there.
void NoteConsoleCursor(int row, int column, bool inPlace);

// Holds SIGHUP and SIGTERM back while it lives, so that an ending signal always finds the
// terminal between sequences.
class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_;
};

// Writes all the bytes, or as many as the terminal takes before it is gone.
void WriteAll(int descriptor, std::string_view bytes);

// Milliseconds of a steady clock, for deadlines.
long long SteadyMilliseconds();
// Waits for input until the deadline (SteadyMilliseconds); false when none came.
bool AwaitInput(int descriptor, long long deadline);

}  // namespace pellix::platform
