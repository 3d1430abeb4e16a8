// Every scan for line ends that this processor runs marks what the one-byte-at-a-time search
// finds, from every start in blocks of every length full of the bytes that matter and their
// neighbours, with whatever lies in the slack behind the end.
#include "runtime/line_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

namespace pellix {
namespace {

std::size_t Reference(const std::vector<unsigned char>& bytes, std::size_t from,
                      std::size_t count) {
  return static_cast<std::size_t>(
      std::find_if(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                   bytes.begin() + static_cast<std::ptrdiff_t>(count),
                   [](unsigned char byte) { return NeedsAttention(byte); }) -
      bytes.begin());
}

TEST(LineScanTest, EveryScanMarksWhatTheOneByteAtATimeSearchFinds) {
  // Bytes that matter, bytes near them or sharing their low or high four bits, and plain text.
  const unsigned char kRare[] = {'\r', '\n', 0x00, 0x1A, 0x1B, 0x19, 0x0C,
                                 0x0E, 0x1D, 0x10, 0x8D, 0x8A, 0x80};
  const unsigned char kPlain[] = {0xFF, 'a', 'b', ' ', '@', 'z', 0x9A, '*', 'm', 0x2D, 0xC3};
  constexpr std::size_t kSize = 200;
  std::mt19937 random(20261213);
  std::vector<unsigned char> buffer(kSize + kScanSlack);
  for (LineScan scan : AvailableLineScans()) {
    SCOPED_TRACE(static_cast<int>(scan));
    const MarkFunction mark = LineScanFunction(scan);
    for (int round = 0; round < 300; ++round) {
      // Mostly plain text, so that the first byte that matters lies anywhere; the slack too
      // holds bytes that matter.
      const unsigned plain = random() % 64 + 1;
      for (unsigned char& byte : buffer) {
        byte = random() % plain == 0 ? kRare[random() % std::size(kRare)]
                                     : kPlain[random() % std::size(kPlain)];
      }
      for (std::size_t count = 0; count <= kSize; count += 1 + random() % 5) {
        // Marks of a longer block read before are still in the words behind this block's end.
        std::vector<std::uint64_t> marks(MarkWords(kSize), ~std::uint64_t{0});
        mark(buffer.data(), count, marks.data());
        for (std::size_t from = 0; from <= count; ++from) {
          ASSERT_EQ(NextMarked(marks.data(), from), Reference(buffer, from, count))
              << from << " of " << count;
        }
      }
    }
  }
}

TEST(LineScanTest, ThePortableScanIsAlwaysThereAndTheChosenOneIsAvailable) {
  const std::vector<LineScan> scans = AvailableLineScans();
  EXPECT_EQ(scans.back(), LineScan::kPortable);
  EXPECT_NE(std::find(scans.begin(), scans.end(), ChosenLineScan()), scans.end());
  EXPECT_EQ(markAttention, LineScanFunction(ChosenLineScan()));
}

}  // namespace
}  // namespace pellix
