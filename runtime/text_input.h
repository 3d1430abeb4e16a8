// Sequential text-file input through numbered channels: opening by DOS-style names, reading
// lines and numeric fields through a 512-byte buffer, the end-of-file test, closing at the end.
//
// The pieces behind it: file_names.h (names and finding them on the host), byte_source.h
// (channels over bytes of the program's own), input_channel.h (channels and the byte rules),
// line_rules.h (the rules of a line), line_scan.h (the scan for line ends).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/byte_source.h"
#include "runtime/file_names.h"
#include "runtime/frame.h"

namespace pellix {

inline constexpr std::size_t kStringLimit = 32767;

enum class FieldMode { kLine, kNumeric };

void OpenInput(std::string_view modeText, std::int16_t channel, std::string_view name,
               std::int16_t recordLength = -1);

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

}  // namespace pellix
