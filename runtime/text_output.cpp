// Plain text on the standard handles.
#include "runtime/text_output.h"

#include <cstring>

#include "platform/cells.h"
#include "platform/text_streams.h"
#include "runtime/frame.h"
#include "runtime/system_answer.h"

namespace pellix {
namespace {

// The errno of the first write to standard output that failed, for the whole process; it stays 0
// until one fails and is never set back.
int outputFailure = 0;

}  // namespace

void WriteOutput(std::string_view text) {
  const int error = platform::WriteHandle(platform::StandardHandle::kOutput, text);
  // Later failures leave the first one in place, so OutputFailure reports the error that began the
  // failures.
  if (error != 0 && outputFailure == 0) outputFailure = error;
}

void WriteErrorOutput(std::string_view text) {
  // Nowhere is left to tell of a failure to write to standard error.
  (void)platform::WriteHandle(platform::StandardHandle::kError, text);
}

int OutputFailure() {
  return outputFailure;
}

std::string SystemErrorText(int error) {
  return std::strerror(error);
}

std::string ReadAllInput(std::size_t limit) {
  platform::HandleBytes input = platform::ReadAllOfHandle(platform::StandardHandle::kInput, limit);
  // The errno is mapped as for a whole file, so ENOMEM becomes out of memory and an errno with no
  // case of its own becomes a path/file access error.
  if (input.error != 0) RaiseSystemError(input.error, SystemStep::kWholeFile);
  return std::move(input.bytes);
}

bool InputIsTerminal() {
  return platform::IsTerminal(platform::StandardHandle::kInput);
}

bool OutputIsTerminal() {
  return platform::IsTerminal(platform::StandardHandle::kOutput);
}

int OutputColumns() {
  return platform::TerminalColumns(platform::StandardHandle::kOutput);
}

std::size_t CharacterLength(std::string_view bytes) {
  return platform::CellCharacterLength(bytes);
}

std::string GlyphText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::size_t length = platform::CellCharacterLength(bytes);
    // A character of several bytes is copied as it is, while a one-byte character, plain ASCII
    // included, is replaced by its code page 437 glyph; each pass removes at least one byte, since
    // the length is never below 1.
    if (length > 1) {
      text.append(bytes.substr(0, length));
    } else {
      text.append(platform::Cp437Glyph(static_cast<std::uint8_t>(bytes.front())));
    }
    bytes.remove_prefix(length);
  }
  return text;
}

}  // namespace pellix
