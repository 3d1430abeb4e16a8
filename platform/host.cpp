/*
 * Fills the process's Host: terminal screen and keyboard, handle 1 as output, redirection of
 * handles 0 and 1, and NO87.
 */
#include "platform/host.h"

#include <unistd.h>

#include "platform/process.h"
#include "platform/terminal.h"

namespace pellix::platform {

HostProcess::HostProcess() : terminal_(OpenControllingTerminal()), standardOutput_(STDOUT_FILENO) {
  // No terminal: screen and keyboard stay null.
  if (terminal_) {
    host_.screen = &terminal_->screen();
    host_.keyboard = &terminal_->keyboard();
  }
  host_.standardOutput = &standardOutput_;
  host_.outputRedirected = IsRedirected(STDOUT_FILENO);
  host_.inputRedirected = IsRedirected(STDIN_FILENO);
  host_.no87 = EnvironmentValue("NO87");
}

HostProcess::~HostProcess() = default;

}  // namespace pellix::platform
