// The terminal device's one restore routine at a stop, after it and at the end, with the
// terminal's answers given through the system-call table: what it sends, which modes it puts in
// force, and the reply still owed that it awaits and drops.
#include "platform/terminal_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "platform/system_calls.h"

namespace pellix::platform {
namespace {

constexpr int kDescriptor = 42;

struct Device {
  std::string sent;             // bytes written to the terminal
  std::vector<tcflag_t> modes;  // c_lflag of every mode put in force
  std::vector<int> raised;      // signals raised by the handlers
  std::string input;            // what the terminal sends
  std::size_t read = 0;
  bool foreground = true;
};
Device device;

class TerminalDeviceTest : public ::testing::Test {
 protected:
  TerminalDeviceTest() {
    device = Device{};
    systemCalls.write = [](int descriptor, const void* bytes, std::size_t count) -> long {
      if (descriptor != kDescriptor) return RealSystemCalls().write(descriptor, bytes, count);
      device.sent.append(static_cast<const char*>(bytes), count);
      return static_cast<long>(count);
    };
    systemCalls.tcsetattr = [](int, int, const termios* mode) {
      device.modes.push_back(mode->c_lflag);
      return 0;
    };
    systemCalls.tcgetpgrp = [](int) { return device.foreground ? pid_t{7} : pid_t{8}; };
    systemCalls.getpgrp = [] { return pid_t{7}; };
    // A stop is only noted: the test process goes on at once, as if continued.
    systemCalls.raise = [](int signalNumber) {
      device.raised.push_back(signalNumber);
      return 0;
    };
    systemCalls.poll = [](pollfd* entry, nfds_t, int) {
      if (device.read >= device.input.size()) return 0;
      entry->revents = POLLIN;
      return 1;
    };
    systemCalls.read = [](int, void* buffer, std::size_t count) -> long {
      if (device.read >= device.input.size() || count == 0) {
        errno = EAGAIN;
        return -1;
      }
      *static_cast<char*>(buffer) = device.input[device.read++];
      return 1;
    };
    systemCalls.close = [](int) { return 0; };
    found.c_lflag = ICANON | ECHO | ISIG;
    quiet = found;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
  }

  termios found{};
  termios quiet{};
  ScopedSystemCalls calls;
};

TEST_F(TerminalDeviceTest, AStopLeavesTheTerminalSaneAndTheRunComesBack) {
  BeginTerminal(kDescriptor, found);
  SetRunMode(kDescriptor, quiet);
  NoteDrawn();
  NoteWritten(/*coloured=*/true, /*cursorHidden=*/true);
  NoteConsoleCursor(4, 9, /*inPlace=*/false);
  device.sent.clear();
  device.modes.clear();

  ::raise(SIGTSTP);
  EXPECT_EQ(device.raised, std::vector<int>{SIGTSTP});
  // Before the stop: colours reset, the cursor at the console's place and shown, the found
  // mode; once continued: the run's mode and the hidden cursor again.
  EXPECT_EQ(device.sent, "\x1b[0m\x1b[5;10H\x1b[?25h\x1b[?25l");
  EXPECT_EQ(device.modes, (std::vector<tcflag_t>{found.c_lflag, quiet.c_lflag}));
  EXPECT_TRUE(TakeResumed());
  EXPECT_FALSE(TakeResumed());

  // Continued in the background the terminal is the shell's: nothing is entered again.
  device.sent.clear();
  device.modes.clear();
  device.foreground = false;
  ::raise(SIGTTOU);
  EXPECT_EQ(device.sent, "\x1b[?25h");
  EXPECT_TRUE(device.modes.empty());
  EXPECT_TRUE(TakeResumed());

  device.foreground = true;
  EndTerminal();
}

TEST_F(TerminalDeviceTest, AReplyStillOwedAtTheEndIsReadUpToItsEndAndDropped) {
  BeginTerminal(kDescriptor, found);
  SetRunMode(kDescriptor, quiet);
  device.input = "\x1b[24;1R\x1b[?1;2cls\n";
  NoteReplyOwed(MonotonicMilliseconds() + 5000);
  device.modes.clear();
  EndTerminal();
  EXPECT_FALSE(ReplyOwed());
  // Read with echo and line editing off, up to the attributes reply's last byte; the keys after
  // it are the shell's.
  EXPECT_EQ(device.input.substr(device.read), "ls\n");
  ASSERT_EQ(device.modes.size(), 2u);
  EXPECT_EQ(device.modes[0] & (ICANON | ECHO), 0u);
  EXPECT_EQ(device.modes[1], found.c_lflag);
  EXPECT_EQ(device.sent, "");
}

TEST_F(TerminalDeviceTest, AnOwedReplyThatNeverComesIsAwaitedOnlyUntilItsDeadline) {
  BeginTerminal(kDescriptor, found);
  NoteReplyOwed(MonotonicMilliseconds() - 1);
  EndTerminal();
  EXPECT_FALSE(ReplyOwed());
  EXPECT_EQ(device.read, 0u);
}

}  // namespace
}  // namespace pellix::platform
