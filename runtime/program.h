// Running a program of the system as a process: the one call a program's main makes.
#pragma once

#include <string>
#include <string_view>

#include "runtime/frame.h"

namespace pellix {

// What a program hands the run-time to be run as a process.
struct Program {
  const ModuleInfo* module = nullptr;
  Routine mainRoutine = nullptr;
  // Written to standard output when the only argument is exactly "--help" or "--version"; no
  // other argument text is an option.
  std::string_view usage;
  std::string_view version;
  // Takes what the program needs of its command line, as part of the start-up: memory that
  // cannot be had for it is the start-up failure, not an abort.
  void (*takeArguments)(int argc, const char* const* argv) = nullptr;
};

// Runs the program in this process on its controlling terminal and standard output and returns
// the process exit status.
int RunAsProcess(const Program& program, int argc, const char* const* argv);

// The argument text of a command line: the arguments joined with single blanks.
std::string ArgumentText(int argc, const char* const* argv);

}  // namespace pellix
