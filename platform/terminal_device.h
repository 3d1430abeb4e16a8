// The controlling terminal as a device, under the screen, the teletype and the keyboard: its
// descriptor, the mode it was found in and the mode the run works in, whole writes, bounded
// waits for input, and the one restore routine that puts the terminal right at every end (the
// normal one, exit() and the ending signals SIGHUP and SIGTERM) and before every stop (SIGTSTP,
// SIGTTIN, SIGTTOU); after a stop the run's state is entered again.
//
// What the restore routine must undo lives in one small struct where a signal handler may read
// it; the drawing side keeps it current through the Note functions below.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

#include "platform/clock.h"

namespace pellix::platform {

// Takes the terminal over: remembers its descriptor and mode for the restore routine, which
// runs at exit, on an ending signal and before a stop from now on. One terminal per process.
void BeginTerminal(int descriptor, const termios& foundMode);
// Runs the restore routine, gives the ending and stopping signals back their former actions
// and closes the descriptor.
void EndTerminal();
// A terminal is taken over and not yet ended.
bool TerminalInUse();

// Async-signal-safe: sends what undoes the drawing (scroll region, colours, the cursor's place
// and visibility), waits for a reply still owed and drops it, then puts the found mode back.
// Runs once per terminal.
void RestoreTerminal();

// The process's group is the terminal's foreground group: it may ask and change the mode.
bool InForeground(int descriptor);

// The mode the terminal was in when it was taken over.
const termios& FoundMode();
// The mode the run works in now (the found one until SetRunMode).
const termios& RunMode();
// Switches to `mode` and keeps it as the run's mode: after a stop the terminal is put in it
// again; at the end the found mode comes back. False when the terminal refused it.
bool SetRunMode(int descriptor, const termios& mode);

// The terminal owes replies to questions until the device attributes reply (CSI ? ... c) that
// closes them has come; until `deadline` (MonotonicMilliseconds) the end of the run and a stop
// wait for it and drop it, so that it reaches neither the screen nor the shell.
void NoteReplyOwed(long long deadline);
bool ReplyOwed();
// Every byte read from the terminal while a reply is owed goes through here; true when the
// byte ends the closing reply.
bool NoteReplyByte(unsigned char byte);

// The process has been stopped and continued since the last call: what the terminal shows
// (colours, the cursor's place) is no longer what was last sent.
bool TakeResumed();

// What the terminal shows, for the restore routine.
void NoteDrawn();      // sequences were sent
void NoteRegionSet();  // a scroll region may be in force
// A write went out whole: any scroll region is reset, and the colours and the cursor's
// visibility are as given.
void NoteWritten(bool coloured, bool cursorHidden);
// The console's cursor as a place of the terminal (0-based; on a terminal taller than the
// screen its rows count from the terminal's top), and whether the terminal's cursor stands there.
void NoteConsoleCursor(int row, int column, bool inPlace);

// Holds the ending and stopping signals back while it lives, so that they always find the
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
// Waits for input until the deadline (MonotonicMilliseconds); false when none came.
bool AwaitInput(int descriptor, long long deadline);

}  // namespace pellix::platform
