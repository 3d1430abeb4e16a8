/*
 * Runs a program on a pseudo-terminal under a forked session leader and mirrors everything it
 * writes into a vterm screen, so tests can read cells, rows, cursor, title, bells and lines
 * scrolled off the top. The constructor paints a starting screen, opens the terminal pair, builds
 * the environment and arguments, and forks. The leader makes the program a foreground job and
 * streams its wait statuses back through a pipe. Pump is the single loop that reads terminal
 * output, sends owed replies to the program's queries and reaps statuses. Each Wait method is Pump
 * with its own stopping test.
 */
#include "tests/support/pty_harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "platform/cells.h"

extern char** environ;

namespace pellix::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Reply due times use the steady clock, so changes to the wall clock do not shift them.
long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
      .count();
}

// Retries only when interrupted. Any other failure or a zero-byte write ends the loop silently,
// leaving the rest unsent.
void WriteWhole(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Returns -1 for the default colour, the palette index for an indexed colour, and -2 for any other
// colour.
int ColourIndex(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return -1;
  }
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return -2;
}

// Entries are matched by the name with its '=' as a prefix. These inherited variables are dropped
// so that only the options decide them.
bool Excluded(const char* entry) {
  for (const char* name : {"TERM=", "NO_COLOR=", "COLUMNS=", "LINES="}) {
    if (std::strncmp(entry, name, std::strlen(name)) == 0) return true;
  }
  return false;
}

}  // namespace

// SIGKILL and SIGSTOP are skipped because their handling cannot be changed. Every other signal
// gets its default action and the mask is emptied, so the program inherits no ignored or blocked
// signals from the test process.
void DefaultSignalsForChild() {
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
    if (signalNumber != SIGKILL && signalNumber != SIGSTOP) ::signal(signalNumber, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

PtyRun::PtyRun(const std::string& program, const std::vector<std::string>& arguments,
               const PtyOptions& options)
    : replies_(options.replies),
      replyDelayMs_(options.replyDelayMs),
      replyAfterText_(options.replyAfterText) {
  vterm_ = vterm_new(options.rows, options.columns);
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  // One static callback table serves every instance; each run passes itself as the `self` pointer.
  // The capture-free lambdas adapt the library's typed signatures to the static members, which
  // take untyped pointers.
  static VTermScreenCallbacks callbacks{};
  callbacks.settermprop = [](VTermProp property, VTermValue* value, void* self) {
    return OnTermProp(property, value, self);
  };
  callbacks.bell = OnBell;
  callbacks.sb_pushline = [](int columns, const VTermScreenCell* cells, void* self) {
    return OnScrollback(columns, cells, self);
  };
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // The hard reset happens before the starting lines are fed, so they land on a cleared screen.
  vterm_screen_reset(screen_, 1);
  vterm_output_set_callback(vterm_, OnOutput, this);
  // Starting lines go through Feed rather than Take, so they never count as received text for
  // `replyAfterText_`.
  for (std::size_t line = 0; line < options.screenLines.size(); ++line) {
    Feed((line == 0 ? "" : "\r\n") + options.screenLines[line]);
  }
  // Options are 0-based and the escape is 1-based: row 2, column 0 becomes ESC[3;1H.
  Feed("\x1b[" + std::to_string(options.cursorRow + 1) + ";" +
       std::to_string(options.cursorColumn + 1) + "H");

  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  // The program sees this size from its first query.
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  ::tcgetattr(slave_, &modeBefore_);

  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!Excluded(*entry)) environment.emplace_back(*entry);
  }
  // TERM and NO_COLOR appear only when the options give them. Extra entries from the options are
  // appended after them.
  if (options.term) environment.push_back("TERM=" + *options.term);
  if (options.noColor) environment.push_back("NO_COLOR=" + *options.noColor);
  environment.insert(environment.end(), options.environment.begin(), options.environment.end());
  std::vector<char*> envp;
  // The pointers point into strings owned by these vectors; the forked processes get their own
  // copies of them.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> argumentCopy{program};
  argumentCopy.insert(argumentCopy.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : argumentCopy) argv.push_back(argument.data());
  argv.push_back(nullptr);

  // Typed-ahead bytes are queued in the terminal's input before the fork, so they are already
  // waiting when the program first reads.
  if (!options.typedAhead.empty()) WriteWhole(master_, options.typedAhead);

  // The status pipe carries the job's process id and then each wait status. The ready pipe holds
  // the job back until it is in the foreground. O_CLOEXEC keeps both pipes out of the program
  // after execve.
  int status[2];
  int ready[2];
  if (::pipe2(status, O_CLOEXEC) != 0 || ::pipe2(ready, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  leader_ = ::fork();
  if (leader_ < 0) throw std::runtime_error("fork failed");
  if (leader_ == 0) {
    // The session leader: takes the terminal, starts the program as a job in the foreground
    // and reports each change of the program's state as its status word.
    ::close(master_);
    ::close(status[0]);
    DefaultSignalsForChild();
    // login_tty makes a new session with the slave as the controlling terminal and as all three
    // standard handles.
    if (::login_tty(slave_) != 0) ::_exit(126);
    // Nothing of the test's (the reader of a pipe the program writes to) stays open here.
    int keep[] = {status[1], ready[0], ready[1]};
    // Closes every descriptor from 3 up except the kept ones. With keep {5, 7, 8}, it closes 3–4,
    // then 6, then 9 upward.
    std::sort(std::begin(keep), std::end(keep));
    unsigned from = 3;
    for (int descriptor : keep) {
      if (static_cast<unsigned>(descriptor) > from) ::close_range(from, descriptor - 1, 0);
      from = static_cast<unsigned>(descriptor) + 1;
    }
    ::close_range(from, ~0U, 0);
    const pid_t job = ::fork();
    if (job == 0) {
      ::close(ready[1]);
      ::setpgid(0, 0);
      char go = 0;
      if (::read(ready[0], &go, 1) != 1) ::_exit(126);  // in the foreground once it reads
      // Redirections come after login_tty, so they replace the terminal on only the chosen handle.
      if (!options.standardOutputFile.empty()) {
        int file = ::open(options.standardOutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file < 0) ::_exit(126);
        ::dup2(file, 1);
        ::close(file);
      }
      if (!options.standardInputFile.empty()) {
        int file = ::open(options.standardInputFile.c_str(), O_RDONLY);
        if (file < 0) ::_exit(126);
        ::dup2(file, 0);
        ::close(file);
      }
      if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0) {
        ::_exit(126);
      }
      if (options.addressSpaceLimitKb > 0) {
        // The limit is given in KiB: 512 becomes 524288 bytes.
        const rlim_t bytes = static_cast<rlim_t>(options.addressSpaceLimitKb) * 1024;
        const rlimit limit = {bytes, bytes};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
      }
      // A file size limit of zero is a real limit; only a negative value means no limit.
      if (options.fileSizeLimit >= 0) {
        const rlimit limit = {static_cast<rlim_t>(options.fileSizeLimit),
                              static_cast<rlim_t>(options.fileSizeLimit)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
      }
      if (options.openFileLimit > 0) {
        // The limit counts from the standard handles: nothing else inherited takes a place.
        ::close_range(3, ~0U, 0);
        const rlimit limit = {static_cast<rlim_t>(options.openFileLimit),
                              static_cast<rlim_t>(options.openFileLimit)};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
      }
      ::execve(program.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    ::setpgid(job, job);
    ::tcsetpgrp(0, job);
    // tcsetpgrp comes before "g", so the job reads "g" only once it is the foreground group.
    WriteWhole(ready[1], "g");
    WriteWhole(status[1], std::string_view(reinterpret_cast<const char*>(&job), sizeof job));
    for (;;) {
      int state = 0;
      // WUNTRACED and WCONTINUED make stops and continues arrive as statuses too. The leader ends
      // once the job exits or is killed, or when waitpid fails.
      const pid_t changed = ::waitpid(job, &state, WUNTRACED | WCONTINUED);
      if (changed < 0 && errno == EINTR) continue;
      if (changed < 0) ::_exit(0);
      WriteWhole(status[1], std::string_view(reinterpret_cast<const char*>(&state), sizeof state));
      if (WIFEXITED(state) || WIFSIGNALED(state)) ::_exit(0);
    }
  }
  ::close(status[1]);
  ::close(ready[0]);
  ::close(ready[1]);
  // The parent closed its copy of the write end above. So if the leader fails before sending the
  // id, the read below sees end of file and throws instead of blocking.
  statusPipe_ = status[0];
  pid_t job = -1;
  if (::read(statusPipe_, &job, sizeof job) != static_cast<ssize_t>(sizeof job)) {
    throw std::runtime_error("the program did not start");
  }
  // `child_` is the program itself, not the leader; Signal and the destructor's kill target it.
  child_ = job;
  ::fcntl(statusPipe_, F_SETFL, O_NONBLOCK);
  // The parent keeps the terminal's other side open, so that its mode can still be read after
  // the program has ended.
}

// The program is killed only when its end was never seen. The leader is always killed and reaped
// so it leaves no zombie.
PtyRun::~PtyRun() {
  if (!exited_ && child_ > 0) ::kill(child_, SIGKILL);
  if (leader_ > 0) {
    int state = 0;
    ::kill(leader_, SIGKILL);
    ::waitpid(leader_, &state, 0);
  }
  if (statusPipe_ >= 0) ::close(statusPipe_);
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  if (vterm_ != nullptr) vterm_free(vterm_);
}

// The vterm output is what the emulated terminal sends back, such as answers to cursor position
// queries.
void PtyRun::OnOutput(const char* bytes, std::size_t length, void* self) {
  static_cast<PtyRun*>(self)->Answer(std::string_view(bytes, length));
}

void PtyRun::Answer(std::string_view bytes) {
  if (master_ < 0) return;
  std::string answer;
  switch (replies_) {
    case Replies::kAtOnce:
      answer = bytes;
      break;
    case Replies::kNever:
      return;
    case Replies::kTwice:
      answer = std::string(bytes) + std::string(bytes);
      break;
    case Replies::kGarbage:
      // A position answer becomes one that is none, followed by stray bytes.
      answer = bytes.ends_with('R') ? std::string("\x1b[0;0R\xff\x1b[") : std::string(bytes);
      break;
  }
  // With no delay and no text gate, the reply is written within this same call.
  owedReplies_.push_back({NowMs() + replyDelayMs_, answer});
  SendDueReplies();
}

// Until the received text contains `replyAfterText_`, nothing is sent. Once it has been seen, the
// gate is cleared for good.
void PtyRun::SendDueReplies() {
  if (!replyAfterText_.empty()) {
    if (received_.find(replyAfterText_) == std::string::npos) return;
    replyAfterText_.clear();
  }
  const long long now = NowMs();
  // Every reply has the same delay, so due times never decrease and stopping at the first reply
  // not yet due loses nothing.
  while (!owedReplies_.empty() && owedReplies_.front().dueMs <= now) {
    WriteWhole(master_, owedReplies_.front().bytes);
    owedReplies_.erase(owedReplies_.begin());
  }
}

// Records cursor visibility and the window title. It returns 1 so vterm treats the property as
// handled.
int PtyRun::OnTermProp(int property, void* value, void* self) {
  if (property == VTERM_PROP_CURSORVISIBLE) {
    static_cast<PtyRun*>(self)->cursorVisible_ = static_cast<VTermValue*>(value)->boolean != 0;
  }
  if (property == VTERM_PROP_TITLE) {
    const char* title = static_cast<VTermValue*>(value)->string;
    static_cast<PtyRun*>(self)->title_ = title != nullptr ? title : "";
  }
  return 1;
}

// Continuation cells of wide characters are skipped and empty cells become spaces. Trimming an
// all-blank row leaves "", because npos + 1 is 0.
int PtyRun::OnScrollback(int columns, const void* cells, void* self) {
  const auto* row = static_cast<const VTermScreenCell*>(cells);
  std::string text;
  for (int column = 0; column < columns; ++column) {
    if (row[column].chars[0] == static_cast<std::uint32_t>(-1)) continue;
    if (row[column].chars[0] == 0) text += ' ';
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && row[column].chars[i] != 0; ++i) {
      text += platform::EncodeUtf8(row[column].chars[i]);
    }
  }
  text.erase(text.find_last_not_of(' ') + 1);
  static_cast<PtyRun*>(self)->scrollback_.push_back(std::move(text));
  return 1;
}

int PtyRun::OnBell(void* self) {
  ++static_cast<PtyRun*>(self)->bells_;
  return 1;
}

// Feed only updates the emulated screen.
void PtyRun::Feed(std::string_view bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
}

// Take also records the bytes in `received_`, which the reply gate searches.
void PtyRun::Take(std::string_view bytes) {
  received_.append(bytes);
  Feed(bytes);
}

// Relies on the status pipe being non-blocking: it drains every status already written and then
// stops. A stop sets `stopped_` and a continue clears it. Any other status is the final one, after
// which nothing more is read.
void PtyRun::Reap() {
  int state = 0;
  while (!exited_ &&
         ::read(statusPipe_, &state, sizeof state) == static_cast<ssize_t>(sizeof state)) {
    if (WIFSTOPPED(state)) {
      stopped_ = true;
    } else if (WIFCONTINUED(state)) {
      stopped_ = false;
    } else {
      status_ = state;
      exited_ = true;
      stopped_ = false;
    }
  }
}

// Each round sends owed replies, tests `done`, then polls the master for up to 10 ms. A successful
// read jumps straight to the next round, so the deadline is tested only in rounds where nothing
// was read.
void PtyRun::Pump(int timeoutMs, bool (*done)(PtyRun&, const void*), const void* context) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    SendDueReplies();
    if (done(*this, context)) return;
    // Exit is sampled before the poll. If the program had already ended and the poll then found
    // nothing, no more output can come, and `done` is tested one last time.
    const bool wasExited = exited_;
    pollfd entry{master_, POLLIN, 0};
    const int ready = ::poll(&entry, 1, 10);
    if (ready > 0 && (entry.revents & POLLIN) != 0) {
      char chunk[4096];
      ssize_t got = ::read(master_, chunk, sizeof chunk);
      if (got > 0) {
        Take(std::string_view(chunk, static_cast<std::size_t>(got)));
        continue;
      }
    }
    // Once the program has ended and nothing more is waiting, its output is complete.
    if (wasExited && ready == 0) {
      if (done(*this, context)) return;
      if (Clock::now() >= deadline) return;
    }
    Reap();
    if (Clock::now() >= deadline) return;
  }
}

// Searches the rendered screen, not the raw bytes, so text split by wrapping or scrolled off the
// top will not match.
bool PtyRun::WaitForText(std::string_view text, int timeoutMs) {
  Pump(
      timeoutMs,
      [](PtyRun& run, const void* wanted) {
        return run.ScreenText().find(*static_cast<const std::string_view*>(wanted)) !=
               std::string::npos;
      },
      &text);
  return ScreenText().find(text) != std::string::npos;
}

// After the exit is seen, it waits for three poll windows of 20 ms in a row with nothing pending.
// Any pending output resets the count, and Pump reads it in the next round.
bool PtyRun::WaitForExit(int timeoutMs) {
  // Done when the program has ended and its last output has been read.
  struct Drain {
    int quietPolls = 0;
  } drain;
  Pump(
      timeoutMs,
      [](PtyRun& run, const void* state) {
        auto* d = const_cast<Drain*>(static_cast<const Drain*>(state));
        if (!run.exited_) return false;
        pollfd entry{run.master_, POLLIN, 0};
        if (::poll(&entry, 1, 20) > 0) {
          d->quietPolls = 0;
          return false;
        }
        return ++d->quietPolls >= 3;
      },
      &drain);
  return exited_;
}

// Returns early with false as soon as the program ends.
bool PtyRun::StillRunningAfter(int milliseconds) {
  Pump(
      milliseconds, [](PtyRun& run, const void*) { return run.exited_; }, nullptr);
  return !exited_;
}

// Also stops if the program ends, in which case it returns false.
bool PtyRun::WaitForStop(int timeoutMs) {
  Pump(
      timeoutMs, [](PtyRun& run, const void*) { return run.stopped_ || run.exited_; }, nullptr);
  // What it wrote before stopping is read in full.
  Pump(
      60, [](PtyRun&, const void*) { return false; }, nullptr);
  return stopped_;
}

// `stopped_` changes only in Reap, which Pump calls each round.
bool PtyRun::WaitForContinue(int timeoutMs) {
  Pump(
      timeoutMs, [](PtyRun& run, const void*) { return !run.stopped_; }, nullptr);
  return !stopped_;
}

// Bytes written to the master reach the program as typed input.
void PtyRun::Type(std::string_view keys) {
  WriteWhole(master_, keys);
}

// Both the emulated screen and the kernel's terminal size change. On Linux, the TIOCSWINSZ call
// sends SIGWINCH to the foreground group when the size differs.
void PtyRun::Resize(int rows, int columns) {
  vterm_set_size(vterm_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(master_, TIOCSWINSZ, &size);
}

// Signals only the program, not the leader or the whole group.
void PtyRun::Signal(int signalNumber) {
  ::kill(child_, signalNumber);
}

// Gives -1 when the program was not seen to exit normally.
int PtyRun::exitStatus() const {
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

// Gives 0 when no signal ended the program.
int PtyRun::terminatingSignal() const {
  return WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
}

// A continuation cell yields empty text, and a blank ordinary cell yields " ". Colours go through
// ColourIndex.
TerminalCell PtyRun::Cell(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
  TerminalCell result;
  // The second cell of a wide character holds no character of its own.
  const bool continuation = cell.chars[0] == static_cast<std::uint32_t>(-1);
  for (int i = 0; !continuation && i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    result.text += platform::EncodeUtf8(cell.chars[i]);
  }
  if (result.text.empty() && !continuation) result.text = " ";
  result.foreground = ColourIndex(cell.fg, true);
  result.background = ColourIndex(cell.bg, false);
  result.blink = cell.attrs.blink != 0;
  return result;
}

// Continuation cells add nothing, so a wide character appears once. Trailing spaces are trimmed,
// so a blank row gives "".
std::string PtyRun::RowText(int row) const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  std::string text;
  for (int column = 0; column < columns; ++column) text += Cell(row, column).text;
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Every row, blank or not, ends in "\n", so the line count equals the screen's row count.
std::string PtyRun::ScreenText() const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  std::string text;
  for (int row = 0; row < rows; ++row) text += RowText(row) + "\n";
  return text;
}

int PtyRun::cursorRow() const {
  VTermPos position;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.row;
}

int PtyRun::cursorColumn() const {
  VTermPos position;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.col;
}

// Reads through the slave end, which the parent keeps open even after the program has ended.
termios PtyRun::ModeNow() const {
  termios mode{};
  ::tcgetattr(slave_, &mode);
  return mode;
}

}  // namespace pellix::testing

namespace pellix::testing {

// FIONREAD on the slave counts bytes typed or replied that the program has not read yet.
int PtyRun::PendingInput() const {
  int count = 0;
  ::ioctl(slave_, FIONREAD, &count);
  return count;
}

// Compares input, output and local flags plus VMIN and VTIME; control flags and the other control
// characters are not compared.
void ExpectSameMode(const termios& before, const termios& after) {
  EXPECT_EQ(before.c_iflag, after.c_iflag);
  EXPECT_EQ(before.c_oflag, after.c_oflag);
  EXPECT_EQ(before.c_lflag, after.c_lflag);
  EXPECT_EQ(before.c_cc[VMIN], after.c_cc[VMIN]);
  EXPECT_EQ(before.c_cc[VTIME], after.c_cc[VTIME]);
}

// A failed assertion returns from this helper only, skipping the checks after it. Otherwise it
// checks that the program died of the given signal, left the cursor visible and restored the
// terminal mode it started with.
void EndBySignalAndExpectSaneTerminal(PtyRun& run, int signalNumber) {
  run.Signal(signalNumber);
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.terminatingSignal(), signalNumber);
  EXPECT_TRUE(run.cursorVisible());
  ExpectSameMode(run.modeBefore(), run.ModeNow());
}

}  // namespace pellix::testing
