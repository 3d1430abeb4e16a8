/*
 * Process services through the system-call table: signals, terminal tests, sleeping, the
 * environment and the write-error line on handle 2.
 */
#include "platform/process.h"

#include <cstring>
#include <string_view>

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
  // 500 ms gives {0, 500000000}; nanosleep writes what is left back into remaining, so a retry
  // after a signal sleeps only the rest.
  timespec remaining{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  RetryInterrupted([&] { return systemCalls.nanosleep(&remaining, &remaining); });
}

std::optional<std::string> EnvironmentValue(const char* name) {
  const char* value = systemCalls.getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void ReportWriteError(int error) {
  // Written in pieces, so that saying it takes no memory.
  char reason[128];
  // This strerror_r form answers the text to use, which need not be in reason.
  const char* text = strerror_r(error, reason, sizeof reason);
  const std::string_view pieces[] = {"write error: ", text, "\n"};
  for (std::string_view piece : pieces) WriteAllBytes(2, piece);
}

}  // namespace pellix::platform
