// Which run-time error a failing answer of the host means: one mapping from errno, with the
// step the host was taking, for every support operation that reaches the host.
#pragma once

#include "runtime/frame.h"

namespace pellix {

// What the host was doing when it gave a failing answer.
enum class SystemStep {
  kDirectory,   // finding a directory on the way to a file
  kOpen,        // opening the file itself (or starting a program to read from)
  kOpenDevice,  // opening the keyboard or a serial port
  kReadFile,    // reading a file or a pipe
  kReadDevice,  // reading a character device
  kWholeFile,   // looking at, reading or replacing a whole file by its host path
};

// The run-time error that a host's errno means at that step.
ErrorCode ErrorForSystemAnswer(int error, SystemStep step);

// Raises the run-time error that the errno means at that step.
[[noreturn]] void RaiseSystemError(int error, SystemStep step);

}  // namespace pellix
