// The program frame driven in-process: main routines and traps of the tests' own, the host
// faked with memory output and a keyboard that counts its keys.
#include "runtime/frame.h"

#include <gtest/gtest.h>

#include <new>

#include "platform/host.h"
#include "runtime/console.h"
#include "tests/doubles/memory_output.h"
#include "tests/doubles/memory_screen.h"
#include "tests/support/runtime_error.h"

namespace pellix {
namespace {

// Counts each AwaitKey call instead of waiting, so a test can tell whether the report was followed
// by a wait for a key without blocking.
class CountingKeyboard final : public platform::Keyboard {
 public:
  void AwaitKey() override { ++keys; }
  int keys = 0;
};

const ModuleInfo kNumbered = {"PELLIX2 ", true, 0x2E4B, true, false};
const ModuleInfo kPlain = {"PELLSCAN", false, 0x1D62, false, true};

class FrameTest : public ::testing::Test {
 protected:
  // Output starts out redirected, so by default a report is not followed by the prompt and no key
  // is awaited; tests that need the terminal path clear the flag themselves.
  FrameTest() {
    host.standardOutput = &output;
    host.keyboard = &keyboard;
    host.outputRedirected = true;
  }
  // Forwards to RunProgram with the fixture's host and returns the program's result code.
  int Run(const ModuleInfo& module, Routine routine) { return RunProgram(module, routine, host); }

  platform::MemoryOutput output;
  CountingKeyboard keyboard;
  // Declared after the doubles it points to, so it is destroyed first and its pointers stay valid
  // for its whole life.
  platform::Host host;
};

// The routines and traps are captureless lambdas, so they report what they saw through these
// globals; each test that reads them resets them first.
int trapRuns = 0;
std::uint16_t trapSaw = 0;

TEST_F(FrameTest, EndProgramEndsWithResultCodeZeroAndWritesNothing) {
  EXPECT_EQ(Run(kPlain, [] { EndProgram(); }), 0);
  EXPECT_EQ(output.bytes(), "");
}

TEST_F(FrameTest, MainRoutineRunningOffItsEndActsAsEndProgram) {
  EXPECT_EQ(Run(kPlain, [] {}), 0);
  EXPECT_EQ(output.bytes(), "");
}

TEST_F(FrameTest, UncaughtErrorWritesTheReportWithoutLineNumbers) {
  EXPECT_EQ(Run(kPlain,
                [] {
                  MarkStatement(0, 0x0012);
                  RaiseError(53);
                }),
            65535);
  EXPECT_EQ(output.bytes(), "\r\nFile not found in module PELLSCAN at address 1D62:0012\r\n");
}

TEST_F(FrameTest, ErrorRaisedAgainByTheTrapNamesTheTrapsLine) {
  trapRuns = 0;
  EXPECT_EQ(Run(kNumbered,
                [] {
                  SetErrorTrap([] {
                    ++trapRuns;
                    trapSaw = ErrorNumber();
                    MarkStatement(1000, 0x04BA);
                    // Error 70 read back and raised again is reported as "Permission denied".
                    RaiseError(static_cast<std::int16_t>(ErrorNumber()));
                  });
                  MarkStatement(123, 0x0052);
                  RaiseError(70);
                }),
            65535);
  EXPECT_EQ(trapRuns, 1);
  EXPECT_EQ(trapSaw, 70);
  EXPECT_EQ(output.bytes(),
            "\r\nPermission denied in line 1000 of module PELLIX2  at address 2E4B:04BA\r\n");
}

TEST_F(FrameTest, TrapEndingWithEndProgramGivesZeroAndNoPrompt) {
  // Output goes to the terminal here, yet no key is awaited, because EndProgram inside the trap
  // ends the run without a report.
  host.outputRedirected = false;
  EXPECT_EQ(Run(kNumbered,
                [] {
                  SetErrorTrap([] { EndProgram(); });
                  RaiseError(53);
                }),
            0);
  EXPECT_EQ(keyboard.keys, 0);
  EXPECT_EQ(output.bytes(), "");
}

// The trap is still set while it runs, but its own error 53 goes straight to the report: trapRuns
// stays at 1.
TEST_F(FrameTest, ErrorInsideTheTrapIsNeverCaughtEvenOneItWouldExplain) {
  trapRuns = 0;
  EXPECT_EQ(Run(kNumbered,
                [] {
                  SetErrorTrap([] {
                    ++trapRuns;
                    MarkStatement(1000, 0x0010);
                    RaiseError(53);
                  });
                  RaiseError(53);
                }),
            65535);
  EXPECT_EQ(trapRuns, 1);
  EXPECT_EQ(output.bytes(),
            "\r\nFile not found in line 1000 of module PELLIX2  at address 2E4B:0010\r\n");
}

TEST_F(FrameTest, TrapRunningOffItsEndRaisesNoResume) {
  EXPECT_EQ(Run(kNumbered,
                [] {
                  // A trap that returns without ending the program turns into "No RESUME",
                  // reported at the trap's last marked statement.
                  SetErrorTrap([] { MarkStatement(1000, 0x0020); });
                  RaiseError(62);
                }),
            65535);
  EXPECT_EQ(output.bytes(),
            "\r\nNo RESUME in line 1000 of module PELLIX2  at address 2E4B:0020\r\n");
}

TEST_F(FrameTest, RemovingTheTrapInsideItRaisesTheErrorAgain) {
  EXPECT_EQ(Run(kNumbered,
                [] {
                  SetErrorTrap([] {
                    MarkStatement(1000, 0x0030);
                    // With the trap removed, the original error 76 is reported, at the line the
                    // trap marked last.
                    SetErrorTrap(nullptr);
                  });
                  RaiseError(76);
                }),
            65535);
  EXPECT_EQ(output.bytes(),
            "\r\nPath not found in line 1000 of module PELLIX2  at address 2E4B:0030\r\n");
}

TEST_F(FrameTest, RaiseErrorOutsideOneTo255IsIllegalFunctionCall) {
  // Each number below 1 or above 255 is replaced by error 5, while 255 itself is raised as given.
  for (std::int16_t number : {0, 256, -1, -32768}) {
    SCOPED_TRACE(number);
    EXPECT_RUNTIME_ERROR(RaiseError(number), 5);
  }
  EXPECT_RUNTIME_ERROR(RaiseError(255), 255);
}

TEST_F(FrameTest, MessageTexts) {
  EXPECT_EQ(MessageText(53), "File not found");
  EXPECT_EQ(MessageText(80), "Feature removed");
  EXPECT_EQ(MessageText(1), "Unprintable error");
  EXPECT_EQ(MessageText(255), "Unprintable error");
  // 0x8000 selects the prompt text rather than an error message.
  EXPECT_EQ(MessageText(0x8000), "Hit any key to return to system");
}

TEST_F(FrameTest, DatabaseTextsBelongToTheDailyProgramOnly) {
  // Only the report text matters here, so the result code is ignored.
  Run(kNumbered, [] { RaiseError(86); });
  EXPECT_NE(output.bytes().find("Duplicate value for unique index"), std::string::npos);
  output.clear();
  Run(kPlain, [] { RaiseError(86); });
  EXPECT_NE(output.bytes().find("Unprintable error in module PELLSCAN"), std::string::npos);
}

struct PromptCase {
  bool outputRedirected;
  bool inputRedirected;
  bool hasScreen;
  bool prompted;
};

class PromptTest : public FrameTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(PromptTest, PromptFollowsTheReportUnlessAHandleIsRedirected) {
  const PromptCase& c = GetParam();
  platform::MemoryScreen screen(80, 25);
  host.outputRedirected = c.outputRedirected;
  host.inputRedirected = c.inputRedirected;
  host.screen = c.hasScreen ? &screen : nullptr;
  EXPECT_EQ(Run(kPlain, [] { RaiseError(53); }), 65535);
  const std::string report = "\r\nFile not found in module PELLSCAN at address 1D62:0000\r\n";
  // When prompted, the prompt follows the report with its own blank line and exactly one key is
  // awaited.
  EXPECT_EQ(output.bytes(),
            c.prompted ? report + "\r\nHit any key to return to system\r\n" : report);
  EXPECT_EQ(keyboard.keys, c.prompted ? 1 : 0);
}

// Redirected output always suppresses the prompt; redirected input suppresses it only when a
// screen is present, so the fourth case still prompts.
INSTANTIATE_TEST_SUITE_P(Conditions, PromptTest,
                         ::testing::Values(PromptCase{false, false, true, true},
                                           PromptCase{true, false, true, false},
                                           PromptCase{false, true, true, false},
                                           PromptCase{false, true, false, true},
                                           PromptCase{true, true, false, false}));

TEST_F(FrameTest, No87IsAnnouncedWithoutItsLeadingBlanks) {
  // Leading blanks are dropped before the text is written; text made only of blanks writes nothing
  // at all.
  host.no87 = "  coprocessor off";
  Run(kPlain, [] { EndProgram(); });
  EXPECT_EQ(output.bytes(), "coprocessor off\r\n");
  output.clear();
  host.no87 = "   ";
  Run(kPlain, [] { EndProgram(); });
  EXPECT_EQ(output.bytes(), "");
}

// On a terminal no byte of the text acts as a control: each shows as its glyph; redirected,
// the bytes go unchanged.
TEST_F(FrameTest, No87OnATerminalShowsControlsAsGlyphs) {
  host.no87 = "x\x1b]0;PWN\a\x1b[2J";
  Run(kPlain, [] { EndProgram(); });
  EXPECT_EQ(output.bytes(), "x\x1b]0;PWN\a\x1b[2J\r\n");
  output.clear();
  host.outputRedirected = false;
  Run(kPlain, [] { EndProgram(); });
  EXPECT_EQ(output.bytes(), "x\u2190]0;PWN\u2022\u2190[2J\r\n");
}

TEST_F(FrameTest, StartUpFailures) {
  bool ran = false;
  // A static pointer lets the captureless routines reach the local flag.
  static bool* ranFlag = &ran;
  host.startUpFault = platform::StartUpFault::kDataAreaRefused;
  EXPECT_EQ(Run(kPlain, [] { *ranFlag = true; }), 255);
  // A refused data area ends with 255 and the R6009 text; in neither case does the main routine
  // run.
  EXPECT_EQ(output.bytes(), "\r\nrun-time error R6009\r\n- not enough space for environment\r\n");
  output.clear();
  host.startUpFault = platform::StartUpFault::kOutOfMemory;
  EXPECT_EQ(Run(kPlain, [] { *ranFlag = true; }), 255);
  // This message is written without any line ends.
  EXPECT_EQ(output.bytes(), "Out of memory");
  EXPECT_FALSE(ran);
}

TEST_F(FrameTest, FailedAllocationIsOutOfMemoryAndCanBeTrapped) {
  EXPECT_EQ(Run(kPlain,
                [] {
                  MarkStatement(0, 0x0034);
                  // An allocation failure becomes error 7, reported as "Out of memory" and visible
                  // to a trap, as trapSaw shows below.
                  throw std::bad_alloc();
                }),
            65535);
  EXPECT_EQ(output.bytes(), "\r\nOut of memory in module PELLSCAN at address 1D62:0034\r\n");
  trapSaw = 0;
  EXPECT_EQ(Run(kNumbered,
                [] {
                  SetErrorTrap([] {
                    trapSaw = ErrorNumber();
                    EndProgram();
                  });
                  throw std::bad_alloc();
                }),
            0);
  EXPECT_EQ(trapSaw, 7);
}

// Other programs run run-time operations under the same boundary.
TEST(RunProtectedTest, SaysHowTheRoutineEnded) {
  struct Case {
    void (*routine)();
    Ending::Kind kind;
    std::uint16_t error;
  };
  const Case cases[] = {
      {[] {}, Ending::Kind::kReturned, 0},
      {[] { EndProgram(); }, Ending::Kind::kEndProgram, 0},
      {[] { RaiseError(ErrorCode::kFileNotFound); }, Ending::Kind::kError, 53},
      {[] { RaiseError(std::int16_t{300}); }, Ending::Kind::kError, 5},
      {[] { throw std::bad_alloc(); }, Ending::Kind::kError, 7},
  };
  for (const Case& c : cases) {
    // Each routine gets a fresh boundary, so one case's ending does not carry into the next; 300
    // is out of range and becomes 5, as with RaiseError.
    const Ending ending = RunProtected(c.routine);
    EXPECT_EQ(ending.kind, c.kind);
    EXPECT_EQ(ending.error, c.error);
  }
  int calls = 0;
  // RunProtected also takes a capturing lambda and runs it exactly once.
  EXPECT_EQ(RunProtected([&calls] { ++calls; }).kind, Ending::Kind::kReturned);
  EXPECT_EQ(calls, 1);
}

TEST_F(FrameTest, FailedWriteTurnsSuccessIntoStatusOne) {
  output.FailWith(28);  // ENOSPC
  // A failed write turns a success code into status 1, and result code 65535 comes out as status
  // 255.
  EXPECT_EQ(ExitStatus(0, host), 1);
  EXPECT_EQ(ExitStatus(65535, host), 255);
}

}  // namespace
}  // namespace pellix
