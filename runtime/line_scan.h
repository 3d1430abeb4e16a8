// The scan for the bytes a line has to look at (CR, LF, NUL, Ctrl-Z) between a line's plain
// runs. Verse text is mostly long runs of letters, so it is scanned many bytes at a time for any
// byte at or below 0x1A, where all that matters lies; the few such bytes are then looked at one
// by one. Three scans do the same: AVX2, SSE2 and a portable one of eight bytes a word; the
// widest this processor runs is chosen at start-up unless the build forces one
// (PELLIX_LINE_SCAN).
#pragma once

#include <cstddef>
#include <vector>

namespace pellix {

// A buffer that is scanned is this much longer than its bytes, so that a scan may load a whole
// block at any place before the end; what it sees beyond the end is never used.
inline constexpr std::size_t kScanSlack = 32;

enum class LineScan { kAvx2, kSse2, kPortable };

// The first byte in [from, end) that a line has to look at, or `end`.
using ScanFunction = const unsigned char* (*)(const unsigned char* from, const unsigned char* end);

// The scan in use: the one chosen at start-up, unless a test has put another in.
extern ScanFunction findAttention;
LineScan ChosenLineScan();
// Puts a scan in use, for the tests that read with each scan in turn.
void UseLineScan(LineScan scan);

// The scans this processor and this build can run, widest first; the portable one always.
std::vector<LineScan> AvailableLineScans();
// One of them by name, for the tests that hold every scan to the same answers.
ScanFunction LineScanFunction(LineScan scan);

// Whether a byte is one a line has to look at.
constexpr bool NeedsAttention(unsigned char byte) {
  return byte == '\r' || byte == '\n' || byte == 0x00 || byte == 0x1A;
}

}  // namespace pellix
