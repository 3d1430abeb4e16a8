// Process-wide host services of the frame: signals, handle types, pauses, the environment and
// the last word on standard error.
#pragma once

#include <optional>
#include <string>

namespace pellix::platform {

// Ctrl-C (SIGINT) and Ctrl-Break (SIGQUIT) do not interrupt a run; a write to a closed pipe
// (SIGPIPE) or past the file-size limit (SIGXFSZ) fails instead of ending the process. Called
// first thing, before the process writes or asks anything.
void IgnoreInterrupts();

// A standard handle is redirected when it is not a terminal.
bool IsRedirected(int descriptor);

void SleepMilliseconds(int milliseconds);

std::optional<std::string> EnvironmentValue(const char* name);

// The one line that tells why a run that would have succeeded ends with status 1.
void ReportWriteError(int error);

}  // namespace pellix::platform
