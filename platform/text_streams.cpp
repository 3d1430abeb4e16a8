// The standard handles as byte streams, on POSIX.
#include "platform/text_streams.h"

#include <algorithm>
#include <cerrno>

#include "platform/system_calls.h"

namespace pellix::platform {

int WriteHandle(StandardHandle handle, std::string_view bytes) {
  return WriteAllBytes(static_cast<int>(handle), bytes);
}

HandleBytes ReadAllOfHandle(StandardHandle handle, std::size_t limit) {
  HandleBytes input;
  char buffer[65536];
  while (input.bytes.size() < limit) {
    // Each read asks for no more than the buffer holds or the limit still allows, so the bytes
    // never pass `limit`: with a limit of 100000, the second read asks for 34464 bytes.
    const std::size_t room = std::min(sizeof buffer, limit - input.bytes.size());
    const long count =
        RetryInterrupted([&] { return systemCalls.read(static_cast<int>(handle), buffer, room); });
    // A failed read returns the bytes read so far along with its errno.
    if (count < 0) {
      input.error = errno;
      return input;
    }
    // A read of 0 bytes is the end of the input.
    if (count == 0) return input;
    input.bytes.append(buffer, static_cast<std::size_t>(count));
  }
  return input;
}

bool IsTerminal(StandardHandle handle) {
  return systemCalls.isatty(static_cast<int>(handle)) == 1;
}

int TerminalColumns(StandardHandle handle) {
  if (!IsTerminal(handle)) return 0;
  winsize size{};
  // A failed size query answers 0, as a handle that is not a terminal does.
  if (systemCalls.windowSize(static_cast<int>(handle), &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace pellix::platform
