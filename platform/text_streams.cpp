// The standard handles as byte streams, on POSIX.
#include "platform/text_streams.h"

#include <cerrno>

#include "platform/system_calls.h"

namespace pellix::platform {

int WriteHandle(StandardHandle handle, std::string_view bytes) {
  return WriteAllBytes(static_cast<int>(handle), bytes);
}

HandleBytes ReadAllOfHandle(StandardHandle handle) {
  HandleBytes input;
  char buffer[65536];
  for (;;) {
    const long count = RetryInterrupted(
        [&] { return systemCalls.read(static_cast<int>(handle), buffer, sizeof buffer); });
    if (count < 0) {
      input.error = errno;
      return input;
    }
    if (count == 0) return input;
    input.bytes.append(buffer, static_cast<std::size_t>(count));
  }
}

bool IsTerminal(StandardHandle handle) {
  return systemCalls.isatty(static_cast<int>(handle)) == 1;
}

int TerminalColumns(StandardHandle handle) {
  if (!IsTerminal(handle)) return 0;
  winsize size{};
  if (systemCalls.windowSize(static_cast<int>(handle), &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace pellix::platform
