// Sequential text-file input through numbered channels: opening by DOS-style names, reading
// lines and numeric fields through a 512-byte buffer, the end-of-file test, closing at the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/byte_source.h"
#include "runtime/frame.h"

namespace pellix {

inline constexpr std::size_t kStringLimit = 32767;

enum class FieldMode { kLine, kNumeric };

void OpenInput(std::string_view modeText, std::int16_t channel, std::string_view name,
               std::int16_t recordLength = -1);
// The entry of a host folder that a name finds, as opening finds each component: exactly that
// name, else one that matches it ignoring case, else one whose 8.3 name it is.
std::optional<std::string> FindFolderEntry(const std::string& hostFolder, std::string_view name);

std::string ReadLine(std::int16_t channel);
// The same statement with the result assigned to `line`, reusing storage between lines; on a
// run-time error `line` keeps what it held.
void ReadLine(std::int16_t channel, std::string& line);

// What is kept of a line that was passed over without copying it: its first byte, if it has one.
struct LineStart {
  bool empty = true;
  char first = '\0';
};
// A ReadLine statement for a caller that looks at nothing but the first byte of the line.
LineStart SkipLine(std::int16_t channel);

// ReadLine taking the bytes one at a time, exactly as the reading rules are written. ReadLine
// and SkipLine take the bytes between line ends in runs and must agree with it.
std::string ReadLineByteByByte(std::int16_t channel);

std::int16_t AtEndOfFile(std::int16_t channel);
void CloseAll();

// The channel check and ReadField, for ReadInteger.
std::string ReadNumericField(std::int16_t channel);

// The full DOS-style path that a name stands for (C:\DIR\NAME.EXT).
std::string NormalizeFileName(std::string_view name);
// The host path that opening the name would open: its full name found on the host component
// by component, raising the run-time errors that opening it raises on the way there. A device
// name (KYBD:, COM1:, PIPE:...) names no file: 64.
std::string HostPathOf(std::string_view name);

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

}  // namespace pellix
