// The teletype's bytes, with writes and sleeps caught in the system-call table: the console's
// new lines become line ends and nothing else that moves the cursor is sent, no byte of the
// text acts as a control, and a tone pauses only as long as it is asked to.
#include "platform/teletype.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/system_calls.h"
#include "tests/support/caught_output.h"

namespace pellix::platform {
namespace {

using testing::CaughtOutputTest;
class TeletypeTest : public CaughtOutputTest {};

// What a teletype of 10 columns and 4 rows sends for the console's calls.
std::string Sent(const std::function<void(Teletype&)>& calls) {
  CaughtOutputTest::written.clear();
  {
    Teletype teletype(1, 10, 4, "\r\n");
    calls(teletype);
  }
  return CaughtOutputTest::written;
}

TEST_F(TeletypeTest, OnlyTheConsolesNewLinesBecomeLineEnds) {
  const struct Case {
    const char* what;
    std::function<void(Teletype&)> calls;
    std::string bytes;
  } cases[] = {
      {"a new line between two texts",
       [](Teletype& t) {
         t.WriteCharacters(0, 0, "abc", 0x07);
         t.SetCursor(1, 0);
         t.WriteCharacters(1, 0, "def", 0x07);
       },
       "abc\r\ndef"},
      {"a move within the row is not shown",
       [](Teletype& t) {
         t.WriteCharacters(0, 0, "ab", 0x07);
         t.SetCursor(0, 6);
         t.WriteCharacters(0, 6, "cd", 0x07);
       },
       "abcd"},
      {"the scroll owed at the start of a fresh teletype is already done",
       [](Teletype& t) {
         t.ScrollUp(0, 2, 1, 0x07);
         t.WriteCharacters(2, 0, "x", 0x07);
       },
       "x"},
      {"a scroll after text ends its line",
       [](Teletype& t) {
         t.WriteCharacters(2, 0, "x", 0x07);
         t.ScrollUp(0, 2, 1, 0x07);
         t.WriteCharacters(2, 0, "y", 0x07);
       },
       "x\r\ny"},
      {"a clear starts what follows on a line of its own",
       [](Teletype& t) {
         t.WriteCharacters(1, 0, "x", 0x07);
         t.ScrollUp(0, 2, 3, 0x07);
         t.WriteCharacters(0, 0, "y", 0x07);
       },
       "x\r\ny"},
      {"around a flush the moves belong to the report, not to the console",
       [](Teletype& t) {
         t.WriteCharacters(0, 0, "x", 0x07);
         t.Flush();
         t.SetCursor(1, 0);
       },
       "x"},
      {"marks follow the character sent last",
       [](Teletype& t) {
         t.WriteCharacters(0, 0, "e", 0x07);
         t.JoinMarks(0, 0, "e", "\xcc\x81", 0x07);
       },
       "e\xcc\x81"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Sent(c.calls), c.bytes);
  }
}

TEST_F(TeletypeTest, NoByteOfTheTextActsAsAControl) {
  const std::string sent =
      Sent([](Teletype& t) { t.WriteCharacters(0, 0, "a\x1b[2J\x07\x7f", 0x07); });
  EXPECT_EQ(sent.find('\x1b'), std::string::npos) << sent;
  EXPECT_EQ(sent.find('\x07'), std::string::npos) << sent;
  EXPECT_EQ(sent.find('\x7f'), std::string::npos) << sent;
  EXPECT_EQ(sent.substr(0, 1), "a");
}

TEST_F(TeletypeTest, ATonePausesOnlyAsLongAsAskedAndGoesOutAtOnce) {
  EXPECT_EQ(Sent([](Teletype& t) {
              t.WriteCharacters(0, 0, "x", 0x07);
              t.Beep(250);
              EXPECT_EQ(written, "x\a");  // sent before the pause, not after it
              t.Beep(0);
            }),
            "x\a\a");
  EXPECT_EQ(sleptMs, std::vector<long>{250});
}

}  // namespace
}  // namespace pellix::platform
