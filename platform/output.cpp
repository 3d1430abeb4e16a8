#include "platform/output.h"

#include <unistd.h>

#include <cerrno>

namespace pellix::platform {

void DescriptorOutput::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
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
