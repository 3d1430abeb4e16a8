// Every scan for line ends that this processor runs finds what the one-byte-at-a-time search
// finds, from every start to every end of blocks full of the bytes that matter and their
// neighbours, with whatever lies in the slack behind the end.
#include "runtime/line_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace pellix {
namespace {

const unsigned char* Reference(const unsigned char* from, const unsigned char* end) {
  return std::find_if(from, end, [](unsigned char byte) { return NeedsAttention(byte); });
}

TEST(LineScanTest, EveryScanFindsTheFirstByteThatMatters) {
  // Bytes that matter, bytes just above and below them, and plain text.
  const unsigned char kBytes[] = {'\r', '\n', 0x00, 0x1A, 0x1B, 0x19, 0x0C, 0x0E,
                                  0x80, 0xFF, 'a',  'b',  ' ',  '@',  'z',  0x9A};
  std::mt19937 random(20261213);
  std::vector<unsigned char> buffer(200 + kScanSlack);
  for (LineScan scan : AvailableLineScans()) {
    SCOPED_TRACE(static_cast<int>(scan));
    const ScanFunction find = LineScanFunction(scan);
    for (int round = 0; round < 300; ++round) {
      // Mostly plain text, so that the first byte that matters lies anywhere.
      const unsigned plain = random() % 64 + 1;
      for (unsigned char& byte : buffer) {
        byte = random() % plain == 0 ? kBytes[random() % 8] : kBytes[8 + random() % 8];
      }
      for (std::size_t from = 0; from < 70; from += 1 + random() % 3) {
        for (std::size_t end = from; end <= 200; end += 1 + random() % 5) {
          const unsigned char* start = buffer.data() + from;
          const unsigned char* stop = buffer.data() + end;
          ASSERT_EQ(find(start, stop), Reference(start, stop)) << from << " to " << end;
        }
      }
    }
  }
}

TEST(LineScanTest, ThePortableScanIsAlwaysThereAndTheChosenOneIsAvailable) {
  const std::vector<LineScan> scans = AvailableLineScans();
  EXPECT_EQ(scans.back(), LineScan::kPortable);
  EXPECT_NE(std::find(scans.begin(), scans.end(), ChosenLineScan()), scans.end());
  EXPECT_EQ(findAttention, LineScanFunction(ChosenLineScan()));
}

}  // namespace
}  // namespace pellix
