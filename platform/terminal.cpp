#include "platform/terminal.h"

namespace pellix::platform {

// Placeholder until the terminal side is built: every process runs as if it had no screen.
std::unique_ptr<TerminalSession> OpenControllingTerminal() { return nullptr; }

}  // namespace pellix::platform
