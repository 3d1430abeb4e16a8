// The three scans and the choice between them. The marks of the wide scans are put in place
// as the little-endian words they are read as.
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

// The end of the block marked, and what a scan put behind it cleared.
void MarkTheEnd(std::size_t count, std::uint64_t* marks) {
  const std::uint64_t before = (std::uint64_t{1} << (count % 64)) - 1;
  std::uint64_t& last = marks[count / 64];
  last = (count % 64 == 0 ? 0 : last & before) | (before + 1);
}

void PortableMarks(const unsigned char* bytes, std::size_t count, std::uint64_t* marks) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  constexpr unsigned char kHighestMarked = 0x1A;
  for (std::size_t first = 0; first < count; first += 64) {
    std::uint64_t bits = 0;
    for (std::size_t at = first; at < first + 64 && at < count; at += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes + at, sizeof word);
      // Zero when no byte of the word is at or below 0x1A, where every marked byte lies.
      if (((word - kOnes * (kHighestMarked + 1)) & ~word & kHighBits) == 0) continue;
      for (std::size_t i = at; i < at + 8; ++i) {
        if (NeedsAttention(bytes[i])) bits |= std::uint64_t{1} << (i - first);
      }
    }
    marks[first / 64] = bits;
  }
  MarkTheEnd(count, marks);
}

#ifdef PELLIX_SCAN_X86
// The mask of a block of 16 or 32 bytes into its place among the marks.
void PutMarks(std::uint64_t* marks, std::size_t at, std::uint32_t mask, std::size_t bytes) {
  std::memcpy(reinterpret_cast<unsigned char*>(marks) + at / 8, &mask, bytes);
}

void Sse2Marks(const unsigned char* bytes, std::size_t count, std::uint64_t* marks) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i nul = _mm_setzero_si128();
  const __m128i ctrlZ = _mm_set1_epi8(0x1A);
  for (std::size_t at = 0; at < count; at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const __m128i marked =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)),
                     _mm_or_si128(_mm_cmpeq_epi8(block, nul), _mm_cmpeq_epi8(block, ctrlZ)));
    PutMarks(marks, at, static_cast<std::uint32_t>(_mm_movemask_epi8(marked)), 2);
  }
  MarkTheEnd(count, marks);
}

[[gnu::target("avx2")]] void Avx2Marks(const unsigned char* bytes, std::size_t count,
                                       std::uint64_t* marks) {
  // A byte's low four bits pick the one of NUL, LF and CR that ends in them, which the byte
  // must equal; Ctrl-Z, ending as LF does, is compared on its own. From 0x80 on a byte picks
  // NUL, which it never equals; the other endings pick 0xFF, which no byte below 0x80 equals.
  const __m256i endings = _mm256_broadcastsi128_si256(
      _mm_setr_epi8(0, -1, -1, -1, -1, -1, -1, -1, -1, -1, '\n', -1, -1, '\r', -1, -1));
  const __m256i ctrlZ = _mm256_set1_epi8(0x1A);
  for (std::size_t at = 0; at < count; at += 32) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
    const __m256i marked =
        _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(endings, block), block),
                        _mm256_cmpeq_epi8(block, ctrlZ));
    PutMarks(marks, at, static_cast<std::uint32_t>(_mm256_movemask_epi8(marked)), 4);
  }
  MarkTheEnd(count, marks);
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

MarkFunction LineScanFunction(LineScan scan) {
  switch (scan) {
#ifdef PELLIX_SCAN_X86
    case LineScan::kAvx2:
      return Avx2Marks;
    case LineScan::kSse2:
      return Sse2Marks;
#endif
    default:
      return PortableMarks;
  }
}

LineScan ChosenLineScan() {
  return chosen;
}

MarkFunction markAttention = LineScanFunction(chosen);

void UseLineScan(LineScan scan) {
  markAttention = LineScanFunction(scan);
}

}  // namespace pellix
