// The built programs on a terminal used as people use one: keys pressed and signals sent while
// the cursor question is out, while the verse is drawn and at the prompt; the program stopped
// and continued; the window resized; a terminal that answers late, twice, with garbage or
// never; and another program writing the piped verse to the same terminal. After every event
// the terminal is as it was before the run, nothing of a reply is on the screen or left for the
// shell, and the run ends as the event calls for.
#include <gtest/gtest.h>
#include <termios.h>

#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/pty_harness.h"
#include "tests/support/temp_dir.h"

namespace pellix {
namespace {

using testing::ExpectSameMode;
using testing::PtyOptions;
using testing::PtyRun;
using testing::Replies;

const std::string kPellix2 = PELLIX2_PROGRAM;
const std::string kPellscan = PELLSCAN_PROGRAM;
constexpr int kRows = 25;

// One verse of the given number of lines: the verse of every day.
std::string VerseFile(int lines) {
  std::string file = "PELLIX VERSE FILE 1.0\r\nNOCLS\r\n14\r\n1\r\n";
  for (int line = 1; line <= lines; ++line) {
    file += "Verse line " + std::to_string(line) + " with words enough to fill a row\r\n";
  }
  return file + "@\r\n";
}

// What the shell finds after the run: no scroll region (a line feed on the bottom row scrolls
// the whole screen), no colours of ours, the cursor shown, the mode as before, no input waiting
// and nothing of a reply on the screen (the terminal shows an echoed ESC as ^[). Keys typed
// before the run were echoed by the terminal as they were typed.
void ExpectTerminalAsBefore(PtyRun& run, const std::string& echoedKeys = "") {
  EXPECT_TRUE(run.cursorVisible());
  ExpectSameMode(run.modeBefore(), run.ModeNow());
  EXPECT_EQ(run.PendingInput(), 0);
  EXPECT_EQ(run.OwedReplies(), 0u);
  std::string screen = run.ScreenText();
  if (const std::size_t echo = screen.find(echoedKeys);
      !echoedKeys.empty() && echo != std::string::npos) {
    screen.erase(echo, echoedKeys.size());
  }
  for (const char* reply : {"^[", "[?", "1;2c", "\xe2\x86\x90"}) {
    EXPECT_EQ(screen.find(reply), std::string::npos) << reply << " on the screen:\n" << screen;
  }
  run.Feed("\x1b[" + std::to_string(kRows) + ";1HZ\r\n");
  EXPECT_EQ(run.RowText(kRows - 2), "Z") << "a scroll region is left behind";
  const testing::TerminalCell cell = run.Cell(kRows - 2, 0);
  EXPECT_EQ(cell.foreground, -1);
  EXPECT_EQ(cell.background, -1);
  EXPECT_FALSE(cell.blink);
}

// The prompt reads its key: the terminal hands over each byte as it comes.
bool WaitForTheKeyMode(PtyRun& run) {
  for (int tries = 0; tries < 250; ++tries) {
    if ((run.ModeNow().c_lflag & ICANON) == 0) return true;
    if (!run.StillRunningAfter(20)) return false;
  }
  return false;
}

enum class Phase { kQuestion, kOutput, kPrompt };
enum class Event {
  kCtrlC,
  kCtrlBackslash,
  kStopAndContinue,
  kHangup,
  kTerminate,
  kResize,
  kLateReply
};

struct EventCase {
  Phase phase;
  Event event;
  bool teletype;  // TERM=dumb: no question, no colours, no cursor moves
};

std::string Name(const EventCase& c) {
  static const char* const phases[] = {"Question", "Output", "Prompt"};
  static const char* const events[] = {"CtrlC",     "CtrlBackslash", "StopAndContinue", "Hangup",
                                       "Terminate", "Resize",        "LateReply"};
  return std::string(phases[static_cast<int>(c.phase)]) + events[static_cast<int>(c.event)] +
         (c.teletype ? "Teletype" : "");
}

std::string TestName(const ::testing::TestParamInfo<EventCase>& info) {
  return Name(info.param);
}

void PrintTo(const EventCase& c, std::ostream* out) {
  *out << Name(c);
}

class TerminalEvents : public ::testing::TestWithParam<EventCase> {
 protected:
  testing::TempDir folder;
};

TEST_P(TerminalEvents, LeaveTheTerminalAsItWas) {
  const auto [phase, event, teletype] = GetParam();
  PtyOptions options;
  if (teletype) options.term = "dumb";
  options.screenLines = {"$ before"};
  options.cursorRow = 1;
  // The question is out for a while when the terminal answers late; a reply after the second
  // the programs wait comes during the output (once the verse shows, however loaded the
  // machine), or at the prompt.
  if (phase == Phase::kQuestion) options.replyDelayMs = 600;
  if (event == Event::kLateReply && phase == Phase::kOutput) options.replyAfterText = "Verse line ";
  if (event == Event::kLateReply && phase == Phase::kPrompt) options.replyDelayMs = 1700;

  std::vector<std::string> command;
  std::string program = kPellix2;
  // A reply owed at the end is awaited until two seconds after the question: a late reply
  // comes while a verse short enough to be drawn by then is drawn, however loaded the machine.
  const int verseLines = phase != Phase::kOutput ? 3 : event == Event::kLateReply ? 300 : 4000;
  if (phase == Phase::kPrompt) {
    program = kPellscan;  // no verse file where it runs: the report and the prompt
  } else {
    folder.Write("PELLTEXT.DAT", VerseFile(verseLines));
    command = {folder.path().string()};
  }
  PtyRun run(program, command, options);

  switch (phase) {
    case Phase::kQuestion:
      ASSERT_TRUE(run.StillRunningAfter(300));
      break;
    case Phase::kOutput:
      ASSERT_TRUE(run.WaitForText("Verse line ")) << run.ScreenText();
      ASSERT_FALSE(run.exited());
      break;
    case Phase::kPrompt:
      ASSERT_TRUE(run.WaitForText("Hit any key to return to system")) << run.ScreenText();
      ASSERT_TRUE(WaitForTheKeyMode(run));
      break;
  }

  bool ends = false;
  switch (event) {
    case Event::kCtrlC:
      run.Type("\x03");
      break;
    case Event::kCtrlBackslash:
      run.Type("\x1c");
      break;
    case Event::kStopAndContinue:
      // Ctrl-Z; at the prompt, where every key is a key, the shell's kill -TSTP.
      if (phase == Phase::kPrompt) {
        run.Signal(SIGTSTP);
      } else {
        run.Type("\x1a");
      }
      ASSERT_TRUE(run.WaitForStop()) << run.ScreenText();
      // Stopped: the shell has its terminal back.
      EXPECT_TRUE(run.cursorVisible());
      ExpectSameMode(run.modeBefore(), run.ModeNow());
      run.Signal(SIGCONT);
      ASSERT_TRUE(run.WaitForContinue());
      break;
    case Event::kHangup:
    case Event::kTerminate: {
      const int signalNumber = event == Event::kHangup ? SIGHUP : SIGTERM;
      run.Signal(signalNumber);
      ASSERT_TRUE(run.WaitForExit()) << run.ScreenText();
      EXPECT_EQ(run.terminatingSignal(), signalNumber);
      ends = true;
      break;
    }
    case Event::kResize:
      run.Resize(kRows, 100);
      break;
    case Event::kLateReply:
      break;
  }

  if (!ends && phase == Phase::kPrompt) {
    // Ctrl-C and Ctrl-\ at the prompt are keys like any other and have ended it. Otherwise the
    // prompt waits again in its mode: one key, no Enter, nothing echoed.
    const bool keyPressed = event == Event::kCtrlC || event == Event::kCtrlBackslash;
    if (!keyPressed) {
      if (event == Event::kLateReply) {
        ASSERT_TRUE(run.StillRunningAfter(1500));
      }
      ASSERT_TRUE(WaitForTheKeyMode(run));
      run.Type("x");
      ASSERT_TRUE(run.WaitForExit(3000)) << "the prompt took no single key";
      EXPECT_EQ(run.ScreenText().find("x\n"), std::string::npos) << "the key was echoed";
    }
    ASSERT_TRUE(run.WaitForExit());
    EXPECT_EQ(run.exitStatus(), 255);
  } else if (!ends) {
    ASSERT_TRUE(run.WaitForExit(20000)) << run.ScreenText();
    EXPECT_EQ(run.exitStatus(), 0) << run.ScreenText();
    const std::string last = "Verse line " + std::to_string(verseLines) + " ";
    EXPECT_NE(run.ScreenText().find(last), std::string::npos) << run.ScreenText();
    // Drawn in the verse's colour to the end, also after a stop reset the terminal's colours.
    for (int row = 0; row < kRows; ++row) {
      if (run.RowText(row).starts_with(last)) {
        EXPECT_EQ(run.Cell(row, 0).foreground, teletype ? -1 : testing::kAnsiOfPcColor[14]);
      }
    }
  }
  ExpectTerminalAsBefore(run);
}

std::vector<EventCase> AllEventCases() {
  std::vector<EventCase> cases;
  for (Phase phase : {Phase::kQuestion, Phase::kOutput, Phase::kPrompt}) {
    for (Event event : {Event::kCtrlC, Event::kCtrlBackslash, Event::kStopAndContinue,
                        Event::kHangup, Event::kTerminate, Event::kResize, Event::kLateReply}) {
      cases.push_back({phase, event, false});
      // A teletype is asked nothing.
      if (phase != Phase::kQuestion && event != Event::kLateReply) {
        cases.push_back({phase, event, true});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EachPhaseAndEvent, TerminalEvents, ::testing::ValuesIn(AllEventCases()),
                         TestName);

// Keys typed while the verse is drawn are not echoed into it; they wait for the shell.
TEST(TerminalKeys, TypedDuringTheRunStayForTheShellUnseen) {
  for (const char* term : {"xterm", "dumb"}) {
    SCOPED_TRACE(term);
    testing::TempDir folder;
    folder.Write("PELLTEXT.DAT", VerseFile(4000));
    PtyOptions options;
    options.term = term;
    PtyRun run(kPellix2, {folder.path().string()}, options);
    ASSERT_TRUE(run.WaitForText("Verse line ")) << run.ScreenText();
    run.Type("qq\r");
    ASSERT_TRUE(run.WaitForExit()) << run.ScreenText();
    EXPECT_EQ(run.exitStatus(), 0);
    // Nothing the terminal showed was an echo of them.
    EXPECT_EQ(run.received().find("qq"), std::string::npos);
    EXPECT_EQ(run.PendingInput(), 3);
    ExpectSameMode(run.modeBefore(), run.ModeNow());
  }
}

// Stopped at the prompt, the shell writes its lines; after fg and the key the shell's next
// prompt comes below them, not back on the report. Both programs: pellix2 has drawn on the
// screen before its report, pellscan has not.
TEST(TerminalStop, AtThePromptTheShellsLinesStay) {
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {{"pellix2 D:", kPellix2, {"D:"}}, {"pellscan", kPellscan, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir folder;  // no verse file: pellscan reports, pellix2 D: reports
    PtyOptions options;
    options.screenLines = {"$ before"};
    options.cursorRow = 1;
    options.workingDirectory = folder.path().string();
    PtyRun run(c.program, c.arguments, options);
    ASSERT_TRUE(run.WaitForText("Hit any key to return to system")) << run.ScreenText();
    ASSERT_TRUE(WaitForTheKeyMode(run));
    run.Signal(SIGTSTP);
    ASSERT_TRUE(run.WaitForStop()) << run.ScreenText();
    run.Feed("\r\n[1]+  Stopped\r\n$ fg\r\n");
    const int rowAfterShell = run.cursorRow();
    run.Signal(SIGCONT);
    ASSERT_TRUE(run.WaitForContinue());
    ASSERT_TRUE(WaitForTheKeyMode(run));
    run.Type("x");
    ASSERT_TRUE(run.WaitForExit()) << run.ScreenText();
    EXPECT_EQ(run.exitStatus(), 255);
    EXPECT_EQ(run.cursorRow(), rowAfterShell + 1) << run.ScreenText();
    ExpectTerminalAsBefore(run);
  }
}

class TerminalAnswers : public ::testing::Test {
 protected:
  testing::TempDir folder;
};

// Where the output starts, whatever comes back: the last position before the attributes answer
// (a key typed ahead that looks like a position does not move the drawing); no position: the
// bottom row, so that nothing is overwritten.
TEST_F(TerminalAnswers, OutputStartsAtTheTerminalsOwnPosition) {
  folder.Write("PELLTEXT.DAT", VerseFile(3));
  const struct Case {
    const char* name;
    Replies replies;
    std::string typedAhead;
    std::string echo;  // how the terminal showed the keys as they were typed
    int firstRow;
    int firstColumn;
  } cases[] = {
      {"at once", Replies::kAtOnce, "", "", 10, 0},
      {"twice", Replies::kTwice, "", "", 10, 0},
      {"Shift-F3 typed ahead", Replies::kAtOnce, "\x1b[1;2R", "^[[1;2R", 10, 7},
      {"garbage", Replies::kGarbage, "", "", kRows - 2 - 7, 0},
      {"never", Replies::kNever, "", "", kRows - 2 - 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options;
    for (int row = 0; row < 10; ++row) options.screenLines.push_back("old " + std::to_string(row));
    options.cursorRow = 10;
    options.replies = c.replies;
    options.typedAhead = c.typedAhead;
    PtyRun run(kPellix2, {folder.path().string()}, options);
    ASSERT_TRUE(run.WaitForExit()) << run.ScreenText();
    EXPECT_EQ(run.exitStatus(), 0);
    EXPECT_EQ(run.RowText(c.firstRow).substr(0, c.firstColumn), c.echo);
    EXPECT_TRUE(run.RowText(c.firstRow).substr(c.firstColumn).starts_with("PELLIX2 1.0"))
        << run.ScreenText();
    EXPECT_EQ(run.RowText(c.firstRow + 4).substr(0, 12), "Verse line 1") << run.ScreenText();
    ExpectTerminalAsBefore(run, c.echo);
  }
}

// pellix2 | cat, again and again from rows all over the screen: the piped verse that cat writes
// to the same terminal is never overwritten, moved or split, and the shell's cursor ends under
// it, however the two programs' writes fall.
TEST_F(TerminalAnswers, PipedThroughCatOnTheSameTerminal) {
  folder.Write("PELLTEXT.DAT", VerseFile(3));
  const std::vector<std::string> lines = {
      "PELLIX2 1.0 [OS/2] - Bible verse of the day - free software, no warranty",
      "       Add your own verses: edit PELLTEXT.DAT, then run pellscan",
      "",
      "",
      "Verse line 1 with words enough to fill a row",
      "Verse line 2 with words enough to fill a row",
      "Verse line 3 with words enough to fill a row",
  };
  const int startRows[] = {0, 3, 12, 22, 23, 24};
  for (int attempt = 0; attempt < 30; ++attempt) {
    const int start = startRows[attempt % std::size(startRows)];
    SCOPED_TRACE(::testing::Message() << "run " << attempt << " from row " << start);
    PtyOptions options;
    for (int row = 0; row < start; ++row)
      options.screenLines.push_back("old " + std::to_string(row));
    options.cursorRow = start;
    PtyRun run("/bin/sh", {"-c", "\"$0\" \"$1\" | cat", kPellix2, folder.path().string()}, options);
    ASSERT_TRUE(run.WaitForExit()) << run.ScreenText();
    EXPECT_EQ(run.exitStatus(), 0);
    // The verse as one block, right under the rows that were there, the cursor under it.
    int first = -1;
    for (int row = 0; row < kRows && first < 0; ++row) {
      if (run.RowText(row) == lines[0]) first = row;
    }
    ASSERT_GE(first, 0) << run.ScreenText();
    for (std::size_t line = 0; line < lines.size(); ++line) {
      EXPECT_EQ(run.RowText(first + static_cast<int>(line)), lines[line]) << run.ScreenText();
    }
    EXPECT_EQ(run.cursorRow(), first + static_cast<int>(lines.size())) << run.ScreenText();
    EXPECT_EQ(run.cursorColumn(), 0);
    if (start > 0) {
      EXPECT_EQ(run.RowText(first - 1), "old " + std::to_string(start - 1));
    }
    EXPECT_TRUE(run.cursorVisible());
    ExpectSameMode(run.modeBefore(), run.ModeNow());
  }
}

// The NO87 text is outside text: on the terminal none of its bytes acts as a control (no
// title set, nothing cleared), each shows as its glyph; redirected, it goes out unchanged.
TEST_F(TerminalAnswers, No87TextNeverActsOnTheTerminal) {
  folder.Write("PELLTEXT.DAT", VerseFile(1));
  const std::string no87 = "x\x1b]0;PWN\a\x1b[2J";
  for (const bool redirected : {false, true}) {
    SCOPED_TRACE(redirected ? "redirected" : "on the terminal");
    PtyOptions options;
    for (int row = 0; row < 10; ++row) options.screenLines.push_back("old " + std::to_string(row));
    options.cursorRow = 10;
    options.environment = {"NO87=" + no87};
    if (redirected) options.standardOutputFile = (folder.path() / "out").string();
    PtyRun run(kPellix2, {folder.path().string()}, options);
    ASSERT_TRUE(run.WaitForExit()) << run.ScreenText();
    EXPECT_EQ(run.exitStatus(), 0);
    EXPECT_EQ(run.title(), std::nullopt);
    EXPECT_EQ(run.bells(), 0);
    EXPECT_EQ(run.RowText(0), "old 0") << run.ScreenText();
    EXPECT_EQ(run.RowText(9), "old 9");
    const std::string shown = "x\u2190]0;PWN\u2022\u2190[2J";
    if (redirected) {
      EXPECT_TRUE(testing::ReadFile(folder.path() / "out").starts_with(no87 + "\r\n"));
    } else {
      EXPECT_EQ(run.RowText(10), shown) << run.ScreenText();
      EXPECT_TRUE(run.RowText(11).starts_with("PELLIX2 1.0")) << run.ScreenText();
    }
    // The glyphs of ESC in the text are the text's, not a reply echoed by the terminal.
    ExpectTerminalAsBefore(run, redirected ? "" : shown);
  }
}

}  // namespace
}  // namespace pellix
