// Standard output (handle 1) as a byte sink. Every write is passed on at once; a failed write
// is ignored by the caller, but the first real failure is kept so that a run which would
// otherwise end with success can say so (a closed pipe is not such a failure).
#pragma once

#include <cstddef>
#include <string_view>

namespace pellix::platform {

class OutputStream {
 public:
  virtual ~OutputStream() = default;
  virtual void Write(std::string_view bytes) = 0;
  // errno of the first failed write other than a closed pipe; 0 when none failed.
  virtual int FirstFailure() const = 0;
};

// Handle 1 of the process.
class DescriptorOutput final : public OutputStream {
 public:
  explicit DescriptorOutput(int descriptor = 1) : descriptor_(descriptor) {}
  void Write(std::string_view bytes) override;
  int FirstFailure() const override { return firstFailure_; }

 private:
  int descriptor_;
  int firstFailure_ = 0;
};

}  // namespace pellix::platform
