// The standard handles as plain byte streams, for programs that write lines of text rather than
// drive the console: writing to standard output or standard error, reading all of standard
// input, and what the terminal behind a handle is like. Host facts only: bytes and errno.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pellix::platform {

enum class StandardHandle { kInput = 0, kOutput = 1, kError = 2 };

// Writes every byte; 0, or the errno of the failed write.
int WriteHandle(StandardHandle handle, std::string_view bytes);

struct HandleBytes {
  std::string bytes;
  int error = 0;
};
// At most `limit` bytes: reading stops there.
HandleBytes ReadAllOfHandle(StandardHandle handle, std::size_t limit);

bool IsTerminal(StandardHandle handle);
// The terminal's width in columns; 0 when it is not a terminal or cannot say.
int TerminalColumns(StandardHandle handle);

}  // namespace pellix::platform
