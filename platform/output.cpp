#include "platform/output.h"

#include <cerrno>

#include "platform/system_calls.h"

namespace pellix::platform {

void DescriptorOutput::Write(std::string_view bytes) {
  const int error = WriteAllBytes(descriptor_, bytes);
  // The reader of a pipe chose to stop: nothing is lost that anyone wants.
  if (error != 0 && error != EPIPE && firstFailure_ == 0) firstFailure_ = error;
}

}  // namespace pellix::platform
