// The line and field reader over arbitrary bytes: every ReadLine (returned, into a string, or
// passed over by SkipLine), numeric field and end-of-file answer of a channel must agree with the
// reference reader working on the same bytes in memory, whatever the buffer size (record length)
// and however the system cuts its reads short. After the run, every descriptor that was opened is
// closed again.
//
// Input: a record length, the sizes of successive short reads, a sequence of operations, a long
// run of one byte (to pass the string limit), then the file's bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/reference_reader.h"
#include "platform/system_calls.h"
#include "runtime/frame.h"
#include "runtime/text_input.h"
#include "tests/support/temp_dir.h"

namespace pellix::fuzz {
namespace {

std::vector<std::size_t> readSizes;
std::size_t nextReadSize = 0;
long ShortRead(int descriptor, void* buffer, std::size_t count) {
  if (!readSizes.empty()) {
    count = std::min(count, readSizes[nextReadSize++ % readSizes.size()]);
  }
  return platform::RealSystemCalls().read(descriptor, buffer, count);
}

testing::TempDir& Folder() {
  static testing::TempDir* folder = [] {
    auto* made = new testing::TempDir;
    made->Enter();
    return made;
  }();
  return *folder;
}

enum Operation { kLine, kField, kEndTest, kLineInto, kFirstByte, kOperations };

// One read of the channel against one read of the reference.
void CompareRead(ReferenceReader& reference, bool numeric, const std::string& file) {
  std::optional<std::string> expected = reference.Read(numeric);
  try {
    std::string got = numeric ? ReadNumericField(1) : ReadLine(1);
    FUZZ_CHECK(expected.has_value(), "read " + Escaped(got) + " past the end of " + Escaped(file));
    FUZZ_CHECK(got == *expected, "read " + Escaped(got) + ", expected " + Escaped(*expected) +
                                     " in " + Escaped(file));
  } catch (const RuntimeError& error) {
    FUZZ_CHECK(error.number() == 62, "error " + std::to_string(error.number()));
    FUZZ_CHECK(!expected.has_value(),
               "62 where " + Escaped(*expected) + " was left in " + Escaped(file));
  }
}

// The same read of a line as ReadLine into a string, or as SkipLine: a string keeps what it held
// when the read raises 62; a line passed over keeps its first byte.
void CompareLineRead(ReferenceReader& reference, Operation operation, const std::string& file) {
  std::optional<std::string> expected = reference.Read(false);
  std::string held = "held";
  try {
    std::string got;
    if (operation == kLineInto) {
      ReadLine(1, held);
      got = held;
    } else {
      const LineStart start = SkipLine(1);
      if (!start.empty) got = std::string(1, start.first);
      if (expected) expected = expected->substr(0, 1);
    }
    FUZZ_CHECK(expected.has_value(), "read " + Escaped(got) + " past the end of " + Escaped(file));
    FUZZ_CHECK(got == *expected, "read " + Escaped(got) + ", expected " + Escaped(*expected) +
                                     " in " + Escaped(file));
  } catch (const RuntimeError& error) {
    FUZZ_CHECK(error.number() == 62, "error " + std::to_string(error.number()));
    FUZZ_CHECK(!expected.has_value(),
               "62 where " + Escaped(*expected) + " was left in " + Escaped(file));
    FUZZ_CHECK(held == "held", "a failed read changed the string to " + Escaped(held));
  }
}

}  // namespace
}  // namespace pellix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellix;
  using namespace pellix::fuzz;
  FuzzedDataProvider input(data, size);
  const auto recordLength =
      input.ConsumeBool() ? std::int16_t{-1} : input.ConsumeIntegralInRange<std::int16_t>(1, 700);
  readSizes.assign(input.ConsumeIntegralInRange<std::size_t>(0, 6), 0);
  for (std::size_t& readSize : readSizes)
    readSize = input.ConsumeIntegralInRange<std::size_t>(1, 700);
  nextReadSize = 0;
  std::vector<std::uint8_t> operations =
      input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 48));
  const std::size_t runLength = input.ConsumeIntegralInRange<int>(0, 7) == 0
                                    ? input.ConsumeIntegralInRange<std::size_t>(0, 40000)
                                    : 0;
  const char runByte = input.ConsumeIntegral<char>();
  const std::size_t runAt = input.ConsumeIntegral<std::uint16_t>();
  std::string file = input.ConsumeRemainingBytesAsString();
  file.insert(runAt % (file.size() + 1), runLength, runByte);

  Folder().Write("IN.TXT", file);
  platform::ScopedSystemCalls scoped;
  platform::systemCalls.read = ShortRead;
  platform::systemCalls.open = CountedOpen;
  platform::systemCalls.close = CountedClose;
  descriptorsOpen = 0;

  OpenInput("I", 1, "IN.TXT", recordLength);
  ReferenceReader reference(file);
  for (std::uint8_t operation : operations) {
    switch (operation % kOperations) {
      case kLine:
        CompareRead(reference, false, file);
        break;
      case kField:
        CompareRead(reference, true, file);
        break;
      case kEndTest:
        FUZZ_CHECK((AtEndOfFile(1) != 0) == reference.AtEnd(), "end test in " + Escaped(file));
        break;
      case kLineInto:
      case kFirstByte:
        CompareLineRead(reference, static_cast<Operation>(operation % kOperations), file);
        break;
    }
  }
  // The rest line by line, as both programs read it, and one read past the end.
  for (std::size_t lines = 0; lines <= file.size(); ++lines) {
    const bool atEnd = AtEndOfFile(1) != 0;
    FUZZ_CHECK(atEnd == reference.AtEnd(), "end test in " + Escaped(file));
    if (atEnd) break;
    CompareRead(reference, false, file);
  }
  CompareRead(reference, false, file);
  FUZZ_CHECK(AtEndOfFile(1) == -1, "end test after the end");
  CloseAll();
  FUZZ_CHECK(descriptorsOpen == 0, std::to_string(descriptorsOpen) + " descriptors left open");
  return 0;
}
