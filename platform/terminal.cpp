// The controlling terminal (/dev/tty): taken over for the length of a run as the console's
// screen (a full screen, or a teletype where TERM names none) and the prompt's keyboard.
#include "platform/terminal.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>

#include "platform/system_calls.h"
#include "platform/teletype.h"
#include "platform/terminal_device.h"
#include "platform/terminal_input.h"
#include "platform/terminal_screen.h"

namespace pellix::platform {

namespace {

constexpr int kLargestSide = 255;

class ControllingTerminal final : public TerminalSession {
 public:
  ControllingTerminal(std::unique_ptr<Screen> screen, int descriptor)
      : screen_(std::move(screen)), keyboard_(descriptor) {}
  ~ControllingTerminal() override {
    screen_.reset();  // what it still holds goes out before the restore
    EndTerminal();
  }
  ControllingTerminal(const ControllingTerminal&) = delete;
  ControllingTerminal& operator=(const ControllingTerminal&) = delete;

  Screen& screen() override { return *screen_; }
  Keyboard& keyboard() override { return keyboard_; }

 private:
  std::unique_ptr<Screen> screen_;
  TerminalKeyboard keyboard_;
};

bool IsTeletype() {
  const char* term = systemCalls.getenv("TERM");
  return term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0;
}

bool WantsNoColour() {
  const char* value = systemCalls.getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
}

// Where the terminal driver turns LF into CR LF, LF alone ends a line.
const char* LineEnd(const termios& mode) {
  return (mode.c_oflag & OPOST) != 0 && (mode.c_oflag & ONLCR) != 0 ? "\n" : "\r\n";
}

}  // namespace

std::unique_ptr<TerminalSession> OpenControllingTerminal() {
  if (TerminalInUse()) return nullptr;  // one session per process
  // Our own descriptor of the terminal, so not blocking touches nobody else's.
  const int fd = systemCalls.open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  termios mode;
  if (systemCalls.tcgetattr(fd, &mode) != 0) {
    systemCalls.close(fd);
    return nullptr;
  }
  winsize size{};
  int columns = 80;
  int rows = 24;
  if (systemCalls.windowSize(fd, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns = size.ws_col;
    rows = size.ws_row;
  }
  if (columns < 2 || rows < 2) {
    systemCalls.close(fd);
    return nullptr;
  }
  // A larger terminal shows the screen in its leftmost columns and its bottom rows, so that
  // the screen's cursor and scrolling stay where the shell's lines go on.
  const int firstRow = std::max(rows - kLargestSide, 0);
  columns = std::min(columns, kLargestSide);
  rows = std::min(rows, kLargestSide);

  BeginTerminal(fd, mode);
  // Keys typed while the run goes on are kept for the shell, not echoed into what it draws;
  // Ctrl-C and Ctrl-\ (ignored) and Ctrl-Z do not make the terminal drop output already
  // written, which could cut a sequence in two and leave a scroll region behind. In the
  // background the mode is the shell's.
  if (InForeground(fd)) {
    termios quiet = mode;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
    quiet.c_lflag |= NOFLSH;
    SetRunMode(fd, quiet);
  }
  std::unique_ptr<Screen> screen;
  if (IsTeletype()) {
    screen = std::make_unique<Teletype>(fd, columns, rows, LineEnd(mode));
  } else {
    screen = std::make_unique<TerminalScreen>(fd, columns, rows, firstRow, LineEnd(mode),
                                              WantsNoColour());
  }
  return std::make_unique<ControllingTerminal>(std::move(screen), fd);
}

}  // namespace pellix::platform
