// What the program frame takes from the host process: the screen and keyboard (the controlling
// terminal, when there is one), standard output, which standard handles are redirected, and the
// environment's NO87. Tests build a Host of their own around the in-memory screen.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/keyboard.h"
#include "platform/output.h"
#include "platform/screen.h"

namespace pellix::platform {

// A failure that start-up can meet before the main routine runs; reachable only from tests,
// since this host always grants the data area and the string space.
enum class StartUpFault { kNone, kDataAreaRefused, kOutOfMemory };

struct Host {
  Screen* screen = nullptr;  // none: the process has no screen
  Keyboard* keyboard = nullptr;
  OutputStream* standardOutput = nullptr;
  bool outputRedirected = false;
  bool inputRedirected = false;
  std::optional<std::string> no87;
  StartUpFault startUpFault = StartUpFault::kNone;
};

class TerminalSession;

// The real process: owns the controlling terminal and handle 1 for the length of a run.
class HostProcess {
 public:
  HostProcess();
  ~HostProcess();
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  Host& host() { return host_; }

 private:
  std::unique_ptr<TerminalSession> terminal_;
  DescriptorOutput standardOutput_;
  Host host_;
};

}  // namespace pellix::platform
