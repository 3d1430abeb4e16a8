// The scan for the bytes a line has to look at (CR, LF, NUL, Ctrl-Z). Verse text is mostly long
// runs of letters with one such byte in a line, so each block is scanned once as it comes in,
// many bytes at a time, into marks of one bit a byte; every line and every plain run is then
// found from the marks alone. Three scans do the same: AVX2, SSE2 and a portable one of eight
// bytes a word; the widest this processor runs is chosen at start-up unless the build forces
// one (PELLIX_LINE_SCAN).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pellix {

// A buffer that is scanned is this much longer than its bytes, so that a scan may load a whole
// block at any place before the end; what it sees beyond the end is never used.
inline constexpr std::size_t kScanSlack = 32;

// The words of marks a block of up to `size` bytes needs: one bit a byte, lowest bit first,
// and one for the end of the block, which is marked too.
constexpr std::size_t MarkWords(std::size_t size) {
  return size / 64 + 1;
}

enum class LineScan { kAvx2, kSse2, kPortable };

// Marks the bytes of [bytes, bytes + count) that a line has to look at into `marks`
// (MarkWords(count) words), and the end of the block at `count`, so that every search through
// the marks stops there at the latest; no bit behind it is looked at.
using MarkFunction = void (*)(const unsigned char* bytes, std::size_t count, std::uint64_t* marks);

// The scan in use: the one chosen at start-up, unless a test has put another in.
extern MarkFunction markAttention;
LineScan ChosenLineScan();
// Puts a scan in use, for the tests that read with each scan in turn.
void UseLineScan(LineScan scan);

// The scans this processor and this build can run, widest first; the portable one always.
std::vector<LineScan> AvailableLineScans();
// One of them by name, for the tests that hold every scan to the same answers.
MarkFunction LineScanFunction(LineScan scan);

// Whether a byte is one a line has to look at.
constexpr bool NeedsAttention(unsigned char byte) {
  return byte == '\r' || byte == '\n' || byte == 0x00 || byte == 0x1A;
}

// The first marked byte at or after `from` of a block no shorter than `from`: the end of the
// block when there is none before it.
inline std::size_t NextMarked(const std::uint64_t* marks, std::size_t from) {
  std::size_t word = from / 64;
  std::uint64_t bits = marks[word] & (~std::uint64_t{0} << (from % 64));
  while (bits == 0) bits = marks[++word];
  return word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
}

}  // namespace pellix
