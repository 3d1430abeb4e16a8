// ReadLine and SkipLine take the bytes between line ends in runs straight from the buffer; the
// reading one byte at a time (ReadLineByteByByte) is the rules as written. Both read the same
// file side by side on two channels, and must agree on every line, every first byte, every
// end-of-file answer, the count of terminator lines, the error past the end, and even on the
// system reads they make: over the files of the fuzz corpus and the reading-rule fixtures, with
// several record lengths and with reads the system cuts short.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "platform/system_calls.h"
#include "runtime/frame.h"
#include "runtime/line_scan.h"
#include "runtime/text_input.h"
#include "tests/support/runtime_error.h"
#include "tests/support/temp_dir.h"
#include "versefile/verse_file.h"

// Every allocation of this test program is counted, so that a test can tell that reading a line
// allocates nothing.
namespace {
std::size_t allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}

namespace pellix {
namespace {

namespace fs = std::filesystem;

// Reads counted per descriptor; with cuts, the n-th read of a descriptor asks for at most
// cuts[n % size] bytes, so that two channels on the same file see the same reads. The read
// numbered `failingRead` of every descriptor fails with EIO.
std::map<int, std::size_t> readsOf;
std::vector<std::size_t> cuts;
std::size_t failingRead = 0;
long CutRead(int descriptor, void* buffer, std::size_t count) {
  const std::size_t number = ++readsOf[descriptor];
  if (number == failingRead) {
    errno = EIO;
    return -1;
  }
  if (!cuts.empty()) count = std::min(count, cuts[number % cuts.size()]);
  return platform::RealSystemCalls().read(descriptor, buffer, count);
}

// The reading rules at their edges: line ends, LF runs, CR behind LFs, NUL, Ctrl-Z, the string
// limit, and each of them right at a block boundary.
std::vector<std::string> ReadingRuleFixtures() {
  std::vector<std::string> fixtures = {
      "",
      "A\rB\r\n",
      "A\nB\r\n",
      "A\n\rB\r\n",
      "A\n\n\rB\r\n",
      "A\nB\nC\n",
      std::string("A\0B\r\n", 5),
      std::string("\0@X\r\n\0\r\n@\r\n", 11),
      "AB\x1a"
      "C\r\n",
      "A\r\n\x1a\r\nB\r\n",
      "A\r\x1a",
      "A\r\nB",
      "\r\n\r\n",
      "A\r\r\nB\r\n",
      "\n\r\n@\r\n",
      "14   \r\n @ \r\n\t@\r\n@@\r\n",
      "PELLIX VERSE FILE 1.0\r\nNOCLS\r\n14\r\n2\r\nIn the beginning\r\n@\r\n\r\n@ end\r\n",
  };
  for (std::size_t length : {510, 511, 512, 513, 1023, 1024}) {
    const std::string before(length, 'x');
    for (const char* after : {"\r\nNEXT\r\n", "\r", "\n\r@\r\n", "\x1a@\r\n", "@\r\n"}) {
      fixtures.push_back(before + after);
    }
    fixtures.push_back(before + std::string(1, '\0') + "@\r\n");
    fixtures.push_back("@" + before.substr(1) + "\r\n@" + before + "\r\n");
  }
  std::string overlong;
  for (int i = 0; i < 40000; ++i) overlong += static_cast<char>('a' + i % 26);
  fixtures.push_back("@" + overlong + "\r\nNEXT\r\n@" + overlong);
  return fixtures;
}

// Every file of the fuzz corpus, whatever target it seeds, taken as a text file.
std::vector<std::string> FuzzCorpus() {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(PELLIX_SOURCE_DIR "/fuzz/corpus")) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

// The three ways of reading a line in runs, taken in turn.
enum class Way { kReturned, kIntoString, kFirstByte };

class ReadingInRunsTest : public ::testing::Test {
 protected:
  ReadingInRunsTest() {
    dir.Enter();
    platform::systemCalls.read = CutRead;
    readsOf.clear();
    cuts.clear();
    failingRead = 0;
  }
  ~ReadingInRunsTest() override { CloseAll(); }

  // Reads `bytes` to the end on channel 1 one byte at a time and on channel 2 in runs.
  void CompareWays(const std::string& bytes, std::int16_t recordLength) {
    dir.Write("pelltext.dat", bytes);
    OpenInput("I", 1, "PELLTEXT.DAT", recordLength);
    OpenInput("I", 2, "PELLTEXT.DAT", recordLength);
    int plainTerminators = 0;
    int terminators = 0;
    std::string held = "held";
    for (std::size_t line = 0;; ++line) {
      const std::int16_t atEnd = AtEndOfFile(1);
      ASSERT_EQ(AtEndOfFile(2), atEnd) << "end-of-file answer before line " << line;
      if (atEnd != 0) break;
      ASSERT_LE(line, bytes.size()) << "more lines than bytes";
      const std::string expected = ReadLineByteByByte(1);
      if (verse_file::IsTerminator(expected)) ++plainTerminators;
      switch (static_cast<Way>(line % 3)) {
        case Way::kReturned: {
          const std::string got = ReadLine(2);
          ASSERT_EQ(got, expected) << "line " << line;
          if (verse_file::IsTerminator(got)) ++terminators;
          break;
        }
        case Way::kIntoString:
          ReadLine(2, held);
          ASSERT_EQ(held, expected) << "line " << line;
          if (verse_file::IsTerminator(held)) ++terminators;
          break;
        case Way::kFirstByte: {
          const LineStart start = SkipLine(2);
          ASSERT_EQ(start.empty, expected.empty()) << "line " << line;
          if (!expected.empty()) {
            ASSERT_EQ(start.first, expected.front()) << "line " << line;
          }
          if (verse_file::IsTerminator(start)) ++terminators;
          break;
        }
      }
    }
    EXPECT_EQ(terminators, plainTerminators);
    EXPECT_RUNTIME_ERROR(ReadLineByteByByte(1), 62);
    EXPECT_RUNTIME_ERROR(ReadLine(2), 62);
    EXPECT_RUNTIME_ERROR(ReadLine(2, held), 62);
    EXPECT_RUNTIME_ERROR(SkipLine(2), 62);
    EXPECT_EQ(AtEndOfFile(2), -1);
    CloseAll();
    // The same blocks were asked for on both channels, and nothing after the end.
    ASSERT_EQ(readsOf.size(), 2u);
    EXPECT_EQ(readsOf.begin()->second, readsOf.rbegin()->second);
    readsOf.clear();
  }

  // With every scan this processor runs, in turn.
  void CompareOnEveryBlockSize(const std::vector<std::string>& files) {
    for (LineScan scan : AvailableLineScans()) {
      SCOPED_TRACE(::testing::Message() << "scan " << static_cast<int>(scan));
      UseLineScan(scan);
      CompareOnEveryBlockSizeWithTheScanInUse(files);
      UseLineScan(ChosenLineScan());
      if (HasFatalFailure()) return;
    }
  }

  void CompareOnEveryBlockSizeWithTheScanInUse(const std::vector<std::string>& files) {
    for (const std::vector<std::size_t>& cut :
         {std::vector<std::size_t>{}, std::vector<std::size_t>{1, 7, 300, 2}}) {
      cuts = cut;
      for (std::int16_t recordLength : {-1, 1, 2, 3, 31, 32, 33, 100, 513}) {
        for (std::size_t i = 0; i < files.size(); ++i) {
          SCOPED_TRACE(::testing::Message() << "file " << i << ", record length " << recordLength
                                            << (cut.empty() ? "" : ", reads cut short"));
          CompareWays(files[i], recordLength);
          if (HasFatalFailure()) return;
        }
      }
    }
  }

  testing::TempDir dir;
  platform::ScopedSystemCalls calls;
};

TEST_F(ReadingInRunsTest, SameAsByteByByteOnTheReadingRuleFixtures) {
  CompareOnEveryBlockSize(ReadingRuleFixtures());
}

TEST_F(ReadingInRunsTest, SameAsByteByByteOnTheFuzzCorpus) {
  const std::vector<std::string> corpus = FuzzCorpus();
  ASSERT_GE(corpus.size(), 30u) << "the fuzz corpus is where it was";
  CompareOnEveryBlockSize(corpus);
}

// A read that fails in the middle of a line: the statement is dropped, the bytes it took stay
// taken, a string it was to fill keeps what it held, and reading goes on behind them, the same
// whichever way the line is read.
TEST_F(ReadingInRunsTest, FailedReadInTheMiddleOfALine) {
  const std::string first(600, 'x');
  const std::string second = "@" + std::string(299, 'y');
  dir.Write("pelltext.dat", first + "\r\n" + second + "\r\n");
  for (Way way : {Way::kReturned, Way::kIntoString, Way::kFirstByte}) {
    SCOPED_TRACE(static_cast<int>(way));
    OpenInput("I", 1, "PELLTEXT.DAT");
    readsOf.clear();
    failingRead = 2;
    std::string held = "held";
    switch (way) {
      case Way::kReturned:
        EXPECT_RUNTIME_ERROR(ReadLine(1), 75);
        break;
      case Way::kIntoString:
        EXPECT_RUNTIME_ERROR(ReadLine(1, held), 75);
        EXPECT_EQ(held, "held");
        break;
      case Way::kFirstByte:
        EXPECT_RUNTIME_ERROR(SkipLine(1), 75);
        break;
    }
    EXPECT_EQ(ReadLine(1), std::string(88, 'x'));
    const LineStart start = SkipLine(1);
    EXPECT_TRUE(verse_file::IsTerminator(start));
    EXPECT_EQ(AtEndOfFile(1), -1);
    CloseAll();
  }
}

// Once the strings have grown to the longest line, reading a line into a string or passing over
// it allocates nothing, whether the line lies whole in a block or across two.
TEST_F(ReadingInRunsTest, NoAllocationPerLine) {
  std::string file;
  for (int i = 0; i < 2000; ++i) {
    file += (i % 5 == 0 ? "@" : "Line ") + std::string(static_cast<std::size_t>(i % 97), 'v');
    file += i % 7 == 0 ? "\r" : "\r\n";
  }
  dir.Write("pelltext.dat", file);
  OpenInput("I", 1, "PELLTEXT.DAT");
  std::string line;
  for (int i = 0; i < 200; ++i) ReadLine(1, line);
  for (int i = 0; i < 200; ++i) SkipLine(1);
  const std::size_t before = allocations;
  int lines = 0;
  while (AtEndOfFile(1) == 0) {
    if (lines++ % 2 == 0) {
      ReadLine(1, line);
    } else {
      SkipLine(1);
    }
  }
  EXPECT_EQ(lines, 1600);
  EXPECT_EQ(allocations, before);
}

}  // namespace
}  // namespace pellix
