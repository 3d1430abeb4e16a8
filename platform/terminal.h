// The controlling terminal (/dev/tty) as the console's screen and the prompt's keyboard.
#pragma once

#include <memory>

#include "platform/keyboard.h"
#include "platform/screen.h"

namespace pellix::platform {

class TerminalSession {
 public:
  virtual ~TerminalSession() = default;
  virtual Screen& screen() = 0;
  virtual Keyboard& keyboard() = 0;
};

// None when the process has no controlling terminal, or one too small to count as a screen.
std::unique_ptr<TerminalSession> OpenControllingTerminal();

}  // namespace pellix::platform
