#include "platform/output.h"

#include <cerrno>

#include "platform/system_calls.h"

namespace pellix::platform {

void DescriptorOutput::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    long written = systemCalls.write(descriptor_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      // The reader of a pipe chose to stop: nothing is lost that anyone wants.
      if (errno != EPIPE && firstFailure_ == 0) firstFailure_ = errno;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace pellix::platform
