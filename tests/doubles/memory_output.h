// Standard output collected in memory, for tests.
#pragma once

#include <string>
#include <string_view>

#include "platform/output.h"

namespace pellix::platform {

// Every write is appended to one string in order and kept until clear; tests read it back through
// bytes.
class MemoryOutput final : public OutputStream {
 public:
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  // Reports the error FailWith set, 0 until then; writes keep appending after a failure.
  int FirstFailure() const override { return failure_; }
  const std::string& bytes() const { return bytes_; }
  void clear() { bytes_.clear(); }
  void FailWith(int error) { failure_ = error; }

 private:
  std::string bytes_;
  int failure_ = 0;
};

}  // namespace pellix::platform
