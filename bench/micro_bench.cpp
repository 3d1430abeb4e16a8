// Micro-benchmarks of the hot paths: reading lines of a verse file (in runs, into a string or
// only their first byte, and one byte at a time for comparison), the numeric field
// conversion, the number print format, and the console's cell writes on the in-memory screen.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/output.h"
#include "runtime/console.h"
#include "runtime/number_format.h"
#include "runtime/numeric_fields.h"
#include "runtime/text_input.h"
#include "tests/doubles/memory_output.h"
#include "tests/doubles/memory_screen.h"

namespace {

namespace fs = std::filesystem;

// A verse file of about 4 MB in a folder of its own, made once.
const fs::path& VerseFolder() {
  // The folder is built once, on the first call, through the static initializer; the process id in
  // its name keeps runs from sharing it, and main removes it.
  static const fs::path folder = [] {
    fs::path path = fs::temp_directory_path() / ("pxbench" + std::to_string(::getpid()));
    fs::create_directories(path);
    std::ofstream file(path / "PELLTEXT.DAT", std::ios::binary);
    const std::string line =
        "And God said, Let there be light: and there was light. (Genesis 1:3)\r\n";
    // `verse % 3` gives verses of one, two or three lines in turn, each ended by an "@" terminator
    // line, all with CR LF ends.
    for (int verse = 0; verse < 30000; ++verse) {
      for (int i = 0; i < 1 + verse % 3; ++i) file << line;
      file << "@\r\n";
    }
    return path;
  }();
  return folder;
}

enum class Reading { kReturned, kIntoOneString, kFirstByteOnly, kByteByByte };

void ReadLinesOfAVerseFile(benchmark::State& state, Reading reading) {
  // The file is opened by its bare name, so the current folder is switched to the verse folder and
  // restored after timing.
  const fs::path previous = fs::current_path();
  fs::current_path(VerseFolder());
  const auto bytes = static_cast<std::int64_t>(fs::file_size(VerseFolder() / "PELLTEXT.DAT"));
  std::string line;
  for (auto _ : state) {
    // Each iteration reopens channel 1 and reads to the end; CloseAll frees the channel so the
    // next iteration can open it again.
    pellix::OpenInput("I", 1, "PELLTEXT.DAT");
    while (pellix::AtEndOfFile(1) == 0) {
      switch (reading) {
        case Reading::kReturned:
          line = pellix::ReadLine(1);
          break;
        case Reading::kIntoOneString:
          pellix::ReadLine(1, line);
          break;
        case Reading::kFirstByteOnly:
          // Only the first byte is read here, so `line` keeps whatever it last held and the result
          // itself is kept from being optimized away.
          benchmark::DoNotOptimize(pellix::SkipLine(1));
          break;
        case Reading::kByteByByte:
          line = pellix::ReadLineByteByByte(1);
          break;
      }
      benchmark::DoNotOptimize(line.data());
    }
    pellix::CloseAll();
  }
  // File size times iterations, so the four ways of reading report comparable throughput.
  state.SetBytesProcessed(state.iterations() * bytes);
  fs::current_path(previous);
}
BENCHMARK_CAPTURE(ReadLinesOfAVerseFile, returned, Reading::kReturned)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadLinesOfAVerseFile, into_one_string, Reading::kIntoOneString)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadLinesOfAVerseFile, first_byte_only, Reading::kFirstByteOnly)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadLinesOfAVerseFile, byte_by_byte, Reading::kByteByByte)
    ->Unit(benchmark::kMillisecond);

void ParseNumber(benchmark::State& state) {
  // Plain integers, leading spaces, a fraction, an exponent, a negative and a non-number; the 7 in
  // SetItemsProcessed must match the array's length.
  const std::string_view fields[] = {"14", "32767", "  150", "2.5", "1E3", "-17.49", "word"};
  for (auto _ : state) {
    for (std::string_view field : fields) benchmark::DoNotOptimize(pellix::ParseNumber(field));
  }
  state.SetItemsProcessed(state.iterations() * 7);
}
BENCHMARK(ParseNumber);

void FormatNumber(benchmark::State& state) {
  // Zero, whole numbers up to 16777216 where singles stop being exact for every integer, a
  // negative fraction, a tiny value and one near the largest single; the count of 7 must match
  // here too.
  const float values[] = {0.0F, 150.0F, 1347556.0F, 16777216.0F, -2.5F, 1.0e-7F, 3.4e38F};
  for (auto _ : state) {
    for (float value : values) benchmark::DoNotOptimize(pellix::FormatNumber(value));
  }
  state.SetItemsProcessed(state.iterations() * 7);
}
BENCHMARK(FormatNumber);

// Lines printed on an 80x25 screen held in memory: every line end at the bottom scrolls.
void PrintLineOnTheMemoryScreen(benchmark::State& state) {
  pellix::platform::MemoryScreen screen(80, 25, 24, 0);
  pellix::platform::MemoryOutput output;
  // The console writes to the in-memory screen and output, so no terminal is touched and scrolling
  // cost is measured alone.
  pellix::AttachConsole(&screen, &output);
  pellix::InitConsole();
  pellix::SetColor(14);
  const std::string line =
      "Jesus said unto him, If thou canst believe, all things are possible to him";
  for (auto _ : state) pellix::PrintLine(line);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
  // Attaching a null screen keeps the console from pointing at the local screen after the function
  // returns.
  pellix::AttachConsole(nullptr, &output);
}
BENCHMARK(PrintLineOnTheMemoryScreen);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  // The temporary folder is removed after all benchmarks; the error is ignored so that a failed
  // cleanup leaves the exit status at 0.
  fs::remove_all(VerseFolder(), ignored);
  return 0;
}
