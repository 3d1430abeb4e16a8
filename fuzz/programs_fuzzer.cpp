// Both programs on arbitrary verse files, with the clock fixed and standard output redirected:
// the daily program ends with exactly one of its explanations (result code 0), a verse under the
// banner (0), or the run-time error report of an error its trap does not explain (65535); the
// counter prints the number of lines that begin with the terminator (0). Which of these, and
// every line of a verse, is predicted from the reference reader, the numeric field's value and
// the one random draw that a fixed clock gives.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "counter/pellscan.h"
#include "daily/pellix2.h"
#include "fuzz/check.h"
#include "fuzz/reference_reader.h"
#include "platform/host.h"
#include "runtime/frame.h"
#include "runtime/number_format.h"
#include "runtime/numeric_fields.h"
#include "runtime/random.h"
#include "tests/doubles/fixed_clock.h"
#include "tests/doubles/memory_output.h"
#include "tests/doubles/memory_screen.h"
#include "tests/support/temp_dir.h"

namespace pellix::fuzz {
namespace {

const std::string kCrLf = "\r\n";
const std::string kBanner =
    "PELLIX2 1.0 [OS/2] - Bible verse of the day - free software, no warranty\r\n"
    "       Add your own verses: edit PELLTEXT.DAT, then run pellscan\r\n\r\n\r\n";
// The first line of each explanation, and the number of its lines.
struct Explanation {
  const char* firstLine;
  int lines;
};
const Explanation kNotVerseFile = {"Error in 'PELLTEXT.DAT' file.  Not a valid PELLIX file.", 2};
const Explanation kBadColor = {
    "Error in Text foreground color number.  Line 3 of PELLTEXT.DAT must have", 3};
const Explanation kBadCount = {"Error: Line 4 of PELLTEXT.DAT must contain a positive number which",
                               2};
const Explanation kPremature = {"Error in PELLTEXT.DAT file. End of file reached prematurely.", 4};
const Explanation kPastEnd = {
    "Error in PELLTEXT.DAT file.  An attempt to input data past the end of the", 5};
const Explanation kModified = {
    "PELLTEXT.DAT file has been modified incorrectly.  Check the file and", 2};
const Explanation kBadNumber = {"There is an invalid numeric value (number) in line 3 or 4 of your",
                                14};

class NoKeyboard final : public platform::Keyboard {
 public:
  void AwaitKey() override {}
};

float fixedDraw = 0;
testing::TempDir* folder = nullptr;

void Prepare() {
  static bool prepared = [] {
    // The clock stays fixed for the whole run of the fuzzer.
    static platform::FixedClock clock(platform::ClockReading{12, 0, 0, 0});
    SetGeneratorState(kInitialGeneratorState);
    Randomize(static_cast<double>(TimeOfDay()));
    fixedDraw = NextRandom();
    folder = new testing::TempDir;
    folder->Enter();
    return true;
  }();
  (void)prepared;
}

// What a run should write and end with.
struct Outcome {
  std::string output;                        // exactly these bytes, or these bytes and then
  const Explanation* explanation = nullptr;  // this explanation, the whole rest of the output
  int resultCode = 0;
};

struct Trapped {
  int error;
};

// Reads through the reference; a read past the end is error 62, as on a channel.
std::string Line(ReferenceReader& reader) {
  std::optional<std::string> line = reader.Read(false);
  if (!line) throw Trapped{62};
  return *line;
}

int Number(ReferenceReader& reader) {
  std::optional<std::string> field = reader.Read(true);
  if (!field) throw Trapped{62};
  try {
    return ParseNumber(*field);
  } catch (const RuntimeError& error) {
    throw Trapped{error.number()};
  }
}

bool IsTerminator(const std::string& line) {
  return !line.empty() && line[0] == '@';
}

// A line as redirected output carries it: a LF or a CR inside it ends a line on the other side
// as well, so each becomes CR LF.
std::string Redirected(const std::string& line) {
  std::string bytes;
  for (char c : line) bytes += c == '\n' || c == '\r' ? kCrLf : std::string(1, c);
  return bytes + kCrLf;
}

Outcome PredictDaily(const std::string& file) {
  ReferenceReader reader(file);
  try {
    if (Line(reader) != "PELLIX VERSE FILE 1.0") return {"", &kNotVerseFile};
    Line(reader);
    const int color = Number(reader);
    if (color < 0 || color > 31) return {"", &kBadColor};
    const int count = Number(reader);
    if (count < 1) return {"", &kBadCount};
    const int chosen = StoreInteger(
        IntegerPart(IntegerToWorking(static_cast<std::int16_t>(count)) * fixedDraw + 1.0L));
    for (int skipped = 1; skipped < chosen; ++skipped) {
      std::string line;
      do {
        if (reader.AtEnd()) return {"", &kPremature};
        line = Line(reader);
      } while (!IsTerminator(line));
    }
    std::string output = kBanner;
    for (;;) {
      if (reader.AtEnd()) return {output, &kPastEnd};
      std::string line = Line(reader);
      if (IsTerminator(line)) return {output};
      output += Redirected(line);
    }
  } catch (const Trapped& trapped) {
    switch (trapped.error) {
      case 62:
        return {kCrLf, &kModified};
      case 6:
        return {kCrLf, &kBadNumber};
      default:
        // Raised again by the trap: the report names its statement.
        return {kCrLf + kCrLf + MessageText(static_cast<std::uint16_t>(trapped.error)) +
                    " in line 1000 of module PELLIX2  at address 2E4B:04BA\r\n",
                nullptr, 65535};
    }
  }
}

void CheckRun(const char* program, int resultCode, const std::string& output,
              const Outcome& expected, const std::string& file) {
  const std::string context = std::string(program) + " on " + Escaped(file) + " wrote " +
                              Escaped(output) + " and ended with " + std::to_string(resultCode);
  FUZZ_CHECK(resultCode == expected.resultCode, context);
  FUZZ_CHECK(output.compare(0, expected.output.size(), expected.output) == 0,
             context + "; expected it to begin with " + Escaped(expected.output));
  const std::string rest = output.substr(std::min(output.size(), expected.output.size()));
  if (expected.explanation == nullptr) {
    FUZZ_CHECK(rest.empty(), context);
    return;
  }
  FUZZ_CHECK(rest.compare(0, std::string(expected.explanation->firstLine).size() + 2,
                          std::string(expected.explanation->firstLine) + kCrLf) == 0,
             context + "; expected " + expected.explanation->firstLine);
  int lines = 0;
  for (std::size_t at = rest.find(kCrLf); at != std::string::npos; at = rest.find(kCrLf, at + 2)) {
    ++lines;
  }
  FUZZ_CHECK(lines == expected.explanation->lines && rest.size() >= 2 &&
                 rest.compare(rest.size() - 2, 2, kCrLf) == 0,
             context);
}

int Run(const ModuleInfo& module, Routine routine, std::string& output) {
  platform::MemoryOutput memory;
  platform::MemoryScreen screen(80, 25);
  NoKeyboard keyboard;
  platform::Host host;
  host.screen = &screen;
  host.keyboard = &keyboard;
  host.standardOutput = &memory;
  host.outputRedirected = true;
  const int resultCode = RunProgram(module, routine, host);
  output = memory.bytes();
  return resultCode;
}

}  // namespace
}  // namespace pellix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellix;
  using namespace pellix::fuzz;
  Prepare();
  const std::string file(reinterpret_cast<const char*>(data), size);
  folder->Write("PELLTEXT.DAT", file);

  std::string output;
  daily::SetArgumentText("");
  int resultCode = Run(daily::kModule, daily::ShowDailyVerse, output);
  CheckRun("pellix2", resultCode, output, PredictDaily(file), file);

  float total = 0;
  ReferenceReader reader(file);
  while (!reader.AtEnd()) total += IsTerminator(*reader.Read(false)) ? 1.0F : 0.0F;
  resultCode = Run(counter::kModule, counter::CountVerses, output);
  CheckRun("pellscan", resultCode, output,
           {"Total verses found in PELLTEXT.DAT are" + FormatNumber(total) + " \r\n"}, file);
  return 0;
}
