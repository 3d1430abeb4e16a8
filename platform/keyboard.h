// The keyboard as the frame's end-of-run prompt uses it.
#pragma once

namespace pellix::platform {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits 500 ms, discards every key typed so far, then waits for one key (a key that sends
  // several bytes is one key) and leaves the terminal mode as it found it.
  virtual void AwaitKey() = 0;
};

}  // namespace pellix::platform
