// The three scans and the choice between them.
#include "runtime/line_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define PELLIX_SCAN_X86 1
#endif

namespace pellix {
namespace {

constexpr unsigned char kHighestMarked = 0x1A;

// Among the bytes of a scanned block whose bits `marked` holds (each at or below 0x1A), the
// first that a line has to look at; `end` when the block runs past it first; null for none.
inline const unsigned char* FirstMarked(const unsigned char* block, unsigned marked,
                                        const unsigned char* end) {
  for (; marked != 0; marked &= marked - 1) {
    const unsigned char* at = block + __builtin_ctz(marked);
    if (at >= end) return end;
    if (NeedsAttention(*at)) return at;
  }
  return nullptr;
}

const unsigned char* PortableScan(const unsigned char* from, const unsigned char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  const unsigned char* at = from;
  while (at < end) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    // Zero when no byte of the word is at or below 0x1A.
    if (((word - kOnes * (kHighestMarked + 1)) & ~word & kHighBits) == 0) {
      at += 8;
      continue;
    }
    for (const unsigned char* stop = std::min(at + 8, end); at < stop; ++at) {
      if (NeedsAttention(*at)) return at;
    }
  }
  return end;
}

#ifdef PELLIX_SCAN_X86
const unsigned char* Sse2Scan(const unsigned char* from, const unsigned char* end) {
  const __m128i highest = _mm_set1_epi8(static_cast<char>(kHighestMarked));
  for (const unsigned char* block = from; block < end; block += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    // A byte at or below 0x1A is its own minimum with 0x1A.
    auto low = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, highest), bytes)));
    if (const unsigned char* found = FirstMarked(block, low, end)) return found;
  }
  return end;
}

[[gnu::target("avx2")]] const unsigned char* Avx2Scan(const unsigned char* from,
                                                      const unsigned char* end) {
  const __m256i highest = _mm256_set1_epi8(static_cast<char>(kHighestMarked));
  for (const unsigned char* block = from; block < end; block += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    auto low = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(bytes, highest), bytes)));
    if (const unsigned char* found = FirstMarked(block, low, end)) return found;
  }
  return end;
}

bool RunsAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}
#endif

// The widest scan allowed: by the build (PELLIX_LINE_SCAN_FORCED names the one forced), then by
// the processor.
LineScan Choose() {
#if defined(PELLIX_LINE_SCAN_FORCED_PORTABLE)
  return LineScan::kPortable;
#elif defined(PELLIX_LINE_SCAN_FORCED_SSE2) && defined(PELLIX_SCAN_X86)
  return LineScan::kSse2;
#elif defined(PELLIX_SCAN_X86)
  return RunsAvx2() ? LineScan::kAvx2 : LineScan::kSse2;
#else
  return LineScan::kPortable;
#endif
}

const LineScan chosen = Choose();

}  // namespace

std::vector<LineScan> AvailableLineScans() {
  std::vector<LineScan> scans;
#ifdef PELLIX_SCAN_X86
  if (RunsAvx2()) scans.push_back(LineScan::kAvx2);
  scans.push_back(LineScan::kSse2);
#endif
  scans.push_back(LineScan::kPortable);
  return scans;
}

ScanFunction LineScanFunction(LineScan scan) {
  switch (scan) {
#ifdef PELLIX_SCAN_X86
    case LineScan::kAvx2:
      return Avx2Scan;
    case LineScan::kSse2:
      return Sse2Scan;
#endif
    default:
      return PortableScan;
  }
}

LineScan ChosenLineScan() {
  return chosen;
}

ScanFunction findAttention = LineScanFunction(chosen);

void UseLineScan(LineScan scan) {
  findAttention = LineScanFunction(scan);
}

}  // namespace pellix
