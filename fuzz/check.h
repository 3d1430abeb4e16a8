// An invariant of a fuzz target: when it does not hold, the input is a finding. The message
// goes to standard error and the process aborts, so that the fuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/system_calls.h"

#define FUZZ_CHECK(condition, detail)                                                             \
  do {                                                                                            \
    if (!(condition)) {                                                                           \
      std::fprintf(stderr, "%s:%d: invariant failed: %s\n  %s\n", __FILE__, __LINE__, #condition, \
                   std::string(detail).c_str());                                                  \
      std::abort();                                                                               \
    }                                                                                             \
  } while (false)

namespace pellix::fuzz {

// Bytes shown as C string escapes, for the message of a finding.
inline std::string Escaped(std::string_view bytes) {
  std::string text = "\"";
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      text += escape;
    }
  }
  return text + "\"";
}

// Descriptors opened through the file seam and not yet closed; a run of a target must end with
// none.
inline int descriptorsOpen = 0;

inline int CountedOpen(const char* path, int flags) {
  int descriptor = platform::RealSystemCalls().open(path, flags);
  if (descriptor >= 0) ++descriptorsOpen;
  return descriptor;
}

inline int CountedClose(int descriptor) {
  --descriptorsOpen;
  return platform::RealSystemCalls().close(descriptor);
}

}  // namespace pellix::fuzz
