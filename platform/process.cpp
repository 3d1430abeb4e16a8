#include "platform/process.h"

#include <cerrno>
#include <cstring>

#include "platform/system_calls.h"

namespace pellix::platform {

void IgnoreInterrupts() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int signal : {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ})
    systemCalls.sigaction(signal, &ignore, nullptr);
}

bool IsRedirected(int descriptor) {
  return systemCalls.isatty(descriptor) == 0;
}

void SleepMilliseconds(int milliseconds) {
  timespec remaining{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (systemCalls.nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

std::optional<std::string> EnvironmentValue(const char* name) {
  const char* value = systemCalls.getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void ReportWriteError(int error) {
  std::string line = "write error: ";
  line += std::strerror(error);
  line += '\n';
  [[maybe_unused]] long ignored = systemCalls.write(2, line.data(), line.size());
}

}  // namespace pellix::platform
