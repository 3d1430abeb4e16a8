// What the controlling terminal sends back: its replies to the question where the cursor is,
// and the keys of the end-of-run prompt.
#pragma once

#include <optional>
#include <string_view>

#include "platform/keyboard.h"

namespace pellix::platform {

struct CursorPlace {
  int row;  // 0-based
  int column;
};

// Asks the terminal where its cursor is (CSI 6n), followed by the device attributes question
// (CSI c) whose answer marks the end of the replies: a terminal that does not know the first
// question still answers the second, so a silent terminal costs no more than its round trip.
// Not asked in the background. None when no position came within a second.
std::optional<CursorPlace> AskCursorPlace(int descriptor);

// The position in one cursor-position reply, given the bytes between CSI and R ("row;column",
// 1-based); none when they are not two numbers from 1 up that fit an int.
std::optional<CursorPlace> ParseCursorReply(std::string_view numbers);

class TerminalKeyboard final : public Keyboard {
 public:
  explicit TerminalKeyboard(int descriptor) : descriptor_(descriptor) {}
  void AwaitKey() override;

 private:
  int descriptor_;
};

}  // namespace pellix::platform
