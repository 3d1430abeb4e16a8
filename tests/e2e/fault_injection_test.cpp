// Both programs run in-process while the system calls of text input fail at chosen calls with
// chosen errno values: every failure ends in the explanation or the report that its run-time
// error calls for, the lines read before it are exact, a transient failure changes nothing,
// and after every run no descriptor is left open.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "counter/pellscan.h"
#include "daily/pellix2.h"
#include "platform/host.h"
#include "platform/system_calls.h"
#include "runtime/frame.h"
#include "runtime/text_input.h"
#include "tests/doubles/fixed_clock.h"
#include "tests/doubles/memory_output.h"
#include "tests/doubles/memory_screen.h"
#include "tests/support/failing_reads.h"
#include "tests/support/temp_dir.h"

namespace pellix {
namespace {

// The n-th call of a kind fails with the errno given; every call is counted, and descriptors
// are counted as they are opened and closed.
struct Fault {
  int failingCall = 0;  // 0: none
  int error = 0;
  bool everyCall = false;  // every call from failingCall on
};
struct Counts {
  int opens = 0;
  int closes = 0;
  int descriptors = 0;
} counts;
Fault openFault, closeFault, typeFault;

bool Strikes(const Fault& fault, int call) {
  return fault.failingCall != 0 &&
         (call == fault.failingCall || (fault.everyCall && call > fault.failingCall));
}

int FaultyOpen(const char* path, int flags) {
  if (Strikes(openFault, ++counts.opens)) {
    errno = openFault.error;
    return -1;
  }
  const int descriptor = platform::RealSystemCalls().open(path, flags);
  if (descriptor >= 0) ++counts.descriptors;
  return descriptor;
}

int FaultyClose(int descriptor) {
  --counts.descriptors;
  const int result = platform::RealSystemCalls().close(descriptor);
  if (Strikes(closeFault, ++counts.closes)) {
    errno = closeFault.error;
    return -1;
  }
  return result;
}

int FaultyFileType(int descriptor, platform::FileType* type) {
  if (Strikes(typeFault, 1)) {
    errno = typeFault.error;
    return -1;
  }
  return platform::RealSystemCalls().fileType(descriptor, type);
}

class NoKeyboard final : public platform::Keyboard {
 public:
  void AwaitKey() override {}
};

const std::string kBanner =
    "PELLIX2 1.0 [OS/2] - Bible verse of the day - free software, no warranty\r\n"
    "       Add your own verses: edit PELLTEXT.DAT, then run pellscan\r\n\r\n\r\n";

// Verse files whose lines are 60 bytes long, so that lines cross the 512-byte blocks.
std::string Line(int number) {
  std::string line = "Verse line " + std::to_string(number) + " ";
  line.resize(58, '.');
  return line + "\r\n";
}

std::string VerseFile(int verses, int linesPerVerse) {
  std::string file = "PELLIX VERSE FILE 1.0\r\nNOCLS\r\n14\r\n" + std::to_string(verses) + "\r\n";
  for (int verse = 0, number = 0; verse < verses; ++verse) {
    for (int line = 0; line < linesPerVerse; ++line) file += Line(++number);
    file += "@\r\n";
  }
  return file;
}

class FaultInjectionTest : public ::testing::Test {
 protected:
  FaultInjectionTest() : screen(80, 25) {
    folder.Enter();
    platform::systemCalls.open = FaultyOpen;
    platform::systemCalls.close = FaultyClose;
    platform::systemCalls.fileType = FaultyFileType;
    openFault = closeFault = typeFault = Fault{};
    host.screen = &screen;
    host.keyboard = &keyboard;
    host.standardOutput = &output;
    host.outputRedirected = true;
    daily::SetArgumentText("");
  }

  int Run(const ModuleInfo& module, Routine routine) {
    counts = Counts{};
    readFaults.reads = 0;
    output.clear();
    const int resultCode = RunProgram(module, routine, host);
    EXPECT_EQ(counts.descriptors, 0) << "descriptors left open";
    return resultCode;
  }
  int RunDaily() { return Run(daily::kModule, daily::ShowDailyVerse); }
  int RunCounter() { return Run(counter::kModule, counter::CountVerses); }

  platform::ScopedSystemCalls calls;
  testing::FailingReads readFaults;
  platform::FixedClock clock{platform::ClockReading{12, 0, 0, 0}};
  testing::TempDir folder;
  platform::MemoryScreen screen;
  NoKeyboard keyboard;
  platform::MemoryOutput output;
  platform::Host host;
};

TEST_F(FaultInjectionTest, OpenRefusalsReachTheTrapOrTheReport) {
  folder.Write("PELLTEXT.DAT", VerseFile(1, 1));
  struct Case {
    int error;
    std::string daily;  // what the daily program's run ends with
    int dailyCode;
    std::string counter;
  } cases[] = {
      {ENOENT, "PELLIX (i.e. PELLIX C:\\PELLIX).\r\n", 0, "File not found"},
      {ENOTDIR, "where PELLTEXT.DAT is located.\r\n", 0, "Path not found"},
      {EMFILE, "Too many files in line 1000 of module PELLIX2  at address 2E4B:04BA\r\n", 65535,
       "Too many files"},
      {ENFILE, "Too many files in line 1000 of module PELLIX2  at address 2E4B:04BA\r\n", 65535,
       "Too many files"},
      {EACCES, "Path/File access error in line 1000 of module PELLIX2  at address 2E4B:04BA\r\n",
       65535, "Path/File access error"},
      {EBUSY, "Permission denied in line 1000 of module PELLIX2  at address 2E4B:04BA\r\n", 65535,
       "Permission denied"},
      {EIO, "Path/File access error in line 1000 of module PELLIX2  at address 2E4B:04BA\r\n",
       65535, "Path/File access error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    openFault = {1, c.error};
    EXPECT_EQ(RunDaily(), c.dailyCode);
    EXPECT_TRUE(output.bytes().ends_with(c.daily)) << output.bytes();
    EXPECT_EQ(RunCounter(), 65535);
    EXPECT_EQ(output.bytes(), "\r\n" + c.counter + " in module PELLSCAN at address 1D62:0012\r\n");
  }
}

TEST_F(FaultInjectionTest, DescriptorThatCannotBeAskedIsClosed) {
  folder.Write("PELLTEXT.DAT", VerseFile(1, 1));
  typeFault = {1, EIO};
  EXPECT_EQ(RunCounter(), 65535);
  EXPECT_EQ(output.bytes(),
            "\r\nPath/File access error in module PELLSCAN at address 1D62:0012\r\n");
  EXPECT_EQ(counts.opens, 1);
}

// A read that fails for good at any block: the counter reports it, and the daily program's
// output up to the failure is exactly that of a run without it.
TEST_F(FaultInjectionTest, ReadFailingAtEveryBlockInTurn) {
  const std::string file = VerseFile(1, 40);  // one verse of 2,400 bytes: 5 blocks
  folder.Write("PELLTEXT.DAT", file);
  ASSERT_EQ(RunDaily(), 0);
  const std::string clean = output.bytes();
  ASSERT_EQ(clean.size(), kBanner.size() + 40 * 60);
  const int blocks = static_cast<int>(readFaults.reads);
  ASSERT_EQ(blocks, static_cast<int>(file.size() / 512 + 1));

  for (int failing = 1; failing <= blocks; ++failing) {
    SCOPED_TRACE(failing);
    readFaults.failing = static_cast<std::size_t>(failing);
    readFaults.everyReadAfter = true;
    EXPECT_EQ(RunDaily(), 65535);
    const std::string report =
        "\r\n\r\nPath/File access error in line 1000 of module PELLIX2  at address 2E4B:04BA\r\n";
    ASSERT_TRUE(output.bytes().ends_with(report)) << output.bytes();
    const std::string before = output.bytes().substr(0, output.bytes().size() - report.size());
    // Whole lines only, each exactly as in the clean run.
    EXPECT_EQ(before, clean.substr(0, before.size()));
    EXPECT_TRUE(before.empty() || before.ends_with("\r\n"));
    // Every line that lay wholly in the blocks read before the failure was shown.
    const std::size_t bytesRead = static_cast<std::size_t>(failing - 1) * 512;
    const std::size_t header = file.find("Verse line 1 ");
    if (bytesRead > header + 60) {
      const std::size_t wholeLines = (bytesRead - header) / 60;
      EXPECT_GE(before.size(), kBanner.size() + wholeLines * 60);
    }

    // The failing read is the end-of-file test's or the line's.
    EXPECT_EQ(RunCounter(), 65535);
    const std::string counterReport =
        "\r\nPath/File access error in module PELLSCAN at address 1D62:";
    EXPECT_TRUE(output.bytes() == counterReport + "002E\r\n" ||
                output.bytes() == counterReport + "005C\r\n")
        << output.bytes();
  }
}

TEST_F(FaultInjectionTest, InterruptedReadsChangeNothing) {
  folder.Write("PELLTEXT.DAT", VerseFile(3, 20));
  ASSERT_EQ(RunDaily(), 0);
  const std::string clean = output.bytes();
  ASSERT_EQ(RunCounter(), 0);
  const std::string cleanCount = output.bytes();
  for (int failing = 1; failing <= 8; ++failing) {
    SCOPED_TRACE(failing);
    readFaults.failing = static_cast<std::size_t>(failing);
    readFaults.error = EINTR;
    EXPECT_EQ(RunDaily(), 0);
    EXPECT_EQ(output.bytes(), clean);
    EXPECT_EQ(RunCounter(), 0);
    EXPECT_EQ(output.bytes(), cleanCount);
  }
}

// A read that fails once, then works again: the statement that met it is abandoned with the
// bytes it had taken, and the next read goes on from where the failed one stood.
TEST_F(FaultInjectionTest, ReadingGoesOnAfterAFailedRead) {
  std::string file;
  for (int number = 1; number <= 20; ++number) file += Line(number);
  folder.Write("PELLTEXT.DAT", file);
  platform::systemCalls.open = FaultyOpen;
  counts = Counts{};
  readFaults.Reset();
  readFaults.failing = 2;
  OpenInput("I", 1, "PELLTEXT.DAT");
  std::vector<std::string> lines;
  int failures = 0;
  while (AtEndOfFile(1) == 0) {
    try {
      lines.push_back(ReadLine(1));
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.number(), 75);
      ++failures;
    }
  }
  CloseAll();
  EXPECT_EQ(counts.descriptors, 0);
  EXPECT_EQ(failures, 1);
  // 512 = 8 lines of 60 bytes and 32 bytes of the ninth: that line loses its first 32 bytes.
  ASSERT_EQ(lines.size(), 20u);
  for (int number = 1; number <= 20; ++number) {
    const std::string whole = Line(number).substr(0, 58);
    EXPECT_EQ(lines[static_cast<std::size_t>(number - 1)], number == 9 ? whole.substr(32) : whole);
  }
}

TEST_F(FaultInjectionTest, FailedCloseEndsTheRunAsUsual) {
  folder.Write("PELLTEXT.DAT", VerseFile(2, 2));
  closeFault = {1, EIO};
  EXPECT_EQ(RunDaily(), 0);
  EXPECT_TRUE(output.bytes().starts_with(kBanner));
  EXPECT_EQ(RunCounter(), 0);
  EXPECT_EQ(output.bytes(), "Total verses found in PELLTEXT.DAT are 2 \r\n");
}

}  // namespace
}  // namespace pellix
