// Runs a built program on a pseudo-terminal whose other side is a terminal emulator, so that
// tests see the screen a user would see: cells, colours, blink, the cursor and the terminal
// mode. The emulator answers the program's questions (cursor position, device attributes) as a
// real terminal does. Every wait is bounded; nothing needs a terminal of the test's own.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace pellix::testing {

struct PtyOptions {
  int columns = 80;
  int rows = 25;
  // Shown on the screen before the program starts, from the top row down.
  std::vector<std::string> screenLines;
  // Where the cursor stands when the program starts (0-based).
  int cursorRow = 0;
  int cursorColumn = 0;
  std::optional<std::string> term = "xterm";  // none: TERM unset
  std::optional<std::string> noColor;         // none: NO_COLOR unset
  // Standard output goes to this file instead; the terminal stays the controlling terminal.
  std::string standardOutputFile;
  // A terminal that never answers its questions.
  bool silentTerminal = false;
  // The program's limit on open descriptors (RLIMIT_NOFILE); 0 leaves the limit alone.
  int openFileLimit = 0;
  // Standard input comes from this file instead; the terminal stays the controlling terminal.
  std::string standardInputFile;
  // The program starts in this folder instead of the test's working directory.
  std::string workingDirectory;
  // The program's limit on its address space (RLIMIT_AS) in kilobytes; 0 leaves it alone.
  long addressSpaceLimitKb = 0;
  // Further environment entries ("NAME=value").
  std::vector<std::string> environment;
};

struct TerminalCell {
  std::string text;  // UTF-8; a blank for an empty cell, empty for a wide character's second
  int foreground;    // colour index 0-15; -1 for the terminal's default
  int background;
  bool blink;
};

// The terminal's colour index of a PC colour 0-15.
inline constexpr int kAnsiOfPcColor[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// The terminal is back in the mode it was in: input, output and local flags, and the read
// settings.
void ExpectSameMode(const termios& before, const termios& after);

class PtyRun;

// Ends the run with an ending signal and checks that it died of it with the terminal sane:
// cursor shown, mode as before.
void EndBySignalAndExpectSaneTerminal(PtyRun& run, int signalNumber);

class PtyRun {
 public:
  PtyRun(const std::string& program, const std::vector<std::string>& arguments,
         const PtyOptions& options = {});
  ~PtyRun();
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  // Each wait gives up after its time; the return value says whether it happened.
  bool WaitForText(std::string_view text, int timeoutMs = 10000);
  bool WaitForExit(int timeoutMs = 10000);
  // Watches the program for a while; true when it is still running at the end.
  bool StillRunningAfter(int milliseconds);

  void Type(std::string_view keys);
  void Signal(int signalNumber);
  // Bytes written to the emulator as if another program (the shell) wrote them afterwards.
  void Feed(std::string_view bytes);

  bool exited() const { return exited_; }
  int exitStatus() const;         // the exit status, or -1 when ended by a signal
  int terminatingSignal() const;  // 0 when it exited

  std::string RowText(int row) const;  // trailing blanks removed
  std::string ScreenText() const;      // all rows, each ended by a line feed
  TerminalCell Cell(int row, int column) const;
  int cursorRow() const;
  int cursorColumn() const;
  bool cursorVisible() const { return cursorVisible_; }
  int bells() const { return bells_; }
  // Everything the program sent to the terminal.
  const std::string& received() const { return received_; }
  const termios& modeBefore() const { return modeBefore_; }
  termios ModeNow() const;
  // Bytes typed that nobody has read yet.
  int PendingInput() const;

 private:
  void Pump(int timeoutMs, bool (*done)(PtyRun&, const void*), const void* context);
  void Take(std::string_view bytes);
  void Reap();

  static void OnOutput(const char* bytes, std::size_t length, void* self);
  static int OnTermProp(int property, void* value, void* self);
  static int OnBell(void* self);

  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  int slave_ = -1;
  pid_t child_ = -1;
  bool exited_ = false;
  int status_ = 0;
  bool silent_ = false;
  bool cursorVisible_ = true;
  int bells_ = 0;
  std::string received_;
  termios modeBefore_{};
};

}  // namespace pellix::testing
