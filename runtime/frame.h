// The program frame: start-up, numbered run-time errors and their trap, the run-time error
// report, and the end of every run.
//
// A support operation that fails calls RaiseError, which throws the one exception type of the
// run-time support, RuntimeError. RunProgram is the only place that catches it: it hands the
// error to the program's trap or writes the report, and always ends in the close-down.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host.h"

namespace pellix {

// A run-time error on its way to the frame.
class RuntimeError {
 public:
  explicit RuntimeError(std::uint16_t number) noexcept : number_(number) {}
  std::uint16_t number() const noexcept { return number_; }

 private:
  std::uint16_t number_;
};

// Constant description of a program's main module.
struct ModuleInfo {
  const char* moduleName;  // eight characters, padded with blanks
  bool hasLineNumbers;
  std::uint16_t codeSegment;  // segment part of every code address the report names
  bool hasDatabaseMessages;   // the texts of errors 81 to 89
  bool devicesRemoved;        // every device name is refused with 80 when opened
};

using Routine = void (*)();

struct ErrorState {
  std::uint16_t currentError = 0;
  std::uint16_t errorLine = 0;
  Routine trapHandler = nullptr;
  bool inHandler = false;
  std::uint16_t activeHandlers = 0;
  bool trappingEnabled = false;
  bool runtimeReady = false;
  std::uint16_t exitCode = 0;
  bool inputRedirected = false;
};

// Where the program's code stands: the source line of the statement and the code address just
// behind its call into the support layer. Programs mark each call with MarkStatement, which
// costs two stores.
struct CallingPosition {
  std::uint16_t line = 0;
  std::uint16_t offset = 0;
};

extern ErrorState errorState;
extern CallingPosition callingPosition;

inline void MarkStatement(std::uint16_t line, std::uint16_t offset) noexcept {
  callingPosition = {line, offset};
}

// Starts the program: start-up, the main routine, its trap, and the close-down. Returns the
// result code of the run (0, 65535, or 255 for a start-up failure); the process exit status is
// its low byte.
int RunProgram(const ModuleInfo& module, Routine mainRoutine, platform::Host& host);

// The exit status of the process for a result code, with the one mended fault: a run that
// would succeed after a failed write to standard output ends with status 1 and says why.
int ExitStatus(int resultCode, const platform::Host& host);

void SetErrorTrap(Routine handler);
std::uint16_t ErrorNumber();
[[noreturn]] void RaiseError(std::int16_t number);
[[noreturn]] void EndProgram();
std::string MessageText(std::uint16_t identifier);

// The module of the run in progress, for the support operations; none outside a run.
const ModuleInfo* ActiveModule();

}  // namespace pellix
