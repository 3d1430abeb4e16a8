// Runs a built program on a pseudo-terminal whose other side is a terminal emulator, so that
// tests see the screen a user would see: cells, colours, blink, the cursor and the terminal
// mode. The emulator answers the program's questions (cursor position, device attributes) as a
// real terminal does, or late, never, twice or with garbage. The program runs as a shell runs
// a job: in a process group of its own in the terminal's foreground, under a session leader
// that stands in for the shell, so that keys typed become signals (Ctrl-C, Ctrl-\, Ctrl-Z) and
// the program can be stopped and continued. Every wait is bounded; nothing needs a terminal of
// the test's own.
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

// How the terminal answers the program's questions.
enum class Replies {
  kAtOnce,   // as the emulator answers, once
  kNever,    // not at all
  kTwice,    // every answer twice
  kGarbage,  // a position that is none, and stray bytes, before the attributes answer
};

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
  Replies replies = Replies::kAtOnce;
  // The answers come this much later (a slow link).
  int replyDelayMs = 0;
  // When set, the answers wait until this text has come from the program: a reply that comes
  // after a given moment of the run, whatever the machine's load.
  std::string replyAfterText;
  // Keys typed before the program starts, waiting in the terminal's input.
  std::string typedAhead;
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
  // The program's limit on the size of a file it writes (RLIMIT_FSIZE); -1 leaves it alone.
  long fileSizeLimit = -1;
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

// In a child about to start a program: every signal action the default and no signal held, so
// that nothing the test runner ignores or holds (SIGPIPE, SIGXFSZ) hides a fault.
void DefaultSignalsForChild();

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
  // Waits until the program is stopped and what it wrote before has been read.
  bool WaitForStop(int timeoutMs = 5000);
  // Waits until a stopped program runs again.
  bool WaitForContinue(int timeoutMs = 5000);

  // Keys as the terminal sends them: the line discipline turns Ctrl-C, Ctrl-\ and Ctrl-Z into
  // signals of the foreground group.
  void Type(std::string_view keys);
  void Signal(int signalNumber);
  // The window changes size (SIGWINCH to the foreground group).
  void Resize(int rows, int columns);
  // Bytes written to the emulator as if another program (the shell) wrote them afterwards.
  void Feed(std::string_view bytes);

  bool exited() const { return exited_; }
  bool stopped() const { return stopped_; }
  // Answers of the terminal not yet sent.
  std::size_t OwedReplies() const { return owedReplies_.size(); }
  int exitStatus() const;         // the exit status, or -1 when ended by a signal
  int terminatingSignal() const;  // 0 when it exited

  std::string RowText(int row) const;  // trailing blanks removed
  std::string ScreenText() const;      // all rows, each ended by a line feed
  TerminalCell Cell(int row, int column) const;
  int cursorRow() const;
  int cursorColumn() const;
  bool cursorVisible() const { return cursorVisible_; }
  int bells() const { return bells_; }
  // The rows that scrolled off the top into the terminal's scrollback, oldest first (trailing
  // blanks removed).
  const std::vector<std::string>& scrollback() const { return scrollback_; }
  // The window title the program set; none when it set none.
  const std::optional<std::string>& title() const { return title_; }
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
  void SendDueReplies();
  void Answer(std::string_view bytes);

  static void OnOutput(const char* bytes, std::size_t length, void* self);
  static int OnTermProp(int property, void* value, void* self);
  static int OnBell(void* self);
  static int OnScrollback(int columns, const void* cells, void* self);

  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  int slave_ = -1;
  pid_t leader_ = -1;  // stands in for the shell
  pid_t child_ = -1;   // the program
  int statusPipe_ = -1;
  bool exited_ = false;
  bool stopped_ = false;
  int status_ = 0;
  Replies replies_ = Replies::kAtOnce;
  int replyDelayMs_ = 0;
  std::string replyAfterText_;
  struct OwedReply {
    long long dueMs;
    std::string bytes;
  };
  std::vector<OwedReply> owedReplies_;
  bool cursorVisible_ = true;
  int bells_ = 0;
  std::vector<std::string> scrollback_;
  std::optional<std::string> title_;
  std::string received_;
  termios modeBefore_{};
};

}  // namespace pellix::testing
