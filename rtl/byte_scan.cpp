// FindLineStop and SkipCrs: a portable scan, an SSE2, an SSSE3 and an AVX2 one, and the processor check.
#include "rtl/byte_scan.h"

#include <windows.h>

#include <cpuid.h>
#include <immintrin.h>
#include <cstdint>

#include "rtl/byte_scan_detail.h"

namespace rtl {
namespace {

#define SCAN_INLINE __attribute__((always_inline)) inline

// The stops for data + at.
constexpr LineStops From(LineStops stops, std::size_t at) {
  stops.markAt = MarkDistance(at, stops.markAt);
  return stops;
}

std::size_t SkipCrsPortable(const char* data, std::size_t size) noexcept {
  std::size_t i = 0;
  while (i < size && data[i] == kCr) ++i;
  return i;
}

// Whether the text's first characters may start at data[at], which holds the first: the others
// follow, CRs left out, as far as the data goes, with no line end among them. A run of CRs is
// passed by skip, so that a character followed by nothing but CRs costs a pass at memory speed.
template <std::size_t (*skip)(const char*, std::size_t) noexcept>
bool MayStartAt(const char* data, std::size_t size, std::size_t at, const LineStops& stops) noexcept {
  std::size_t matched = 1;
  for (std::size_t i = at + 1; matched < stops.length && i < size; ++i) {
    const char c = data[i];
    if (c == kCr) {
      i += skip(data + i, size - i) - 1;
      continue;
    }
    if (c != stops.text[matched] || EndsLine(c, MarkDistance(i, stops.markAt))) return false;
    ++matched;
  }
  return true;
}

// Portable: a byte at a time, the rule itself. It also takes the wide scans' tails.
std::size_t FindLineStopPortable(const char* data, std::size_t size, LineStops stops, std::size_t* crs) noexcept {
  std::size_t i = 0;
  std::size_t count = 0;
  for (; i < size; ++i) {
    const char c = data[i];
    if (EndsLine(c, MarkDistance(i, stops.markAt))) break;
    if (c == kCr) {
      if (crs == nullptr) break;
      ++count;
    } else if (c == stops.text[0] && MayStartAt<SkipCrsPortable>(data, size, i, stops)) {
      break;
    }
  }
  if (crs != nullptr) *crs += count;
  return i;
}

// The bits of mask below bit at, counted without the run-time library's popcount, which the SSE2
// scan would otherwise call.
unsigned BitsBelow(unsigned mask, unsigned at) {
  unsigned x = at >= 32 ? mask : mask & ((1u << at) - 1);
  x = x - ((x >> 1) & 0x55555555u);
  x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0Fu;
  return (x * 0x01010101u) >> 24;
}

// SSE2: 16 bytes a round, for the processors without SSSE3.
#pragma GCC push_options
#pragma GCC target("sse2")
namespace sse2 {

struct Vec {
  using V = __m128i;
  static constexpr unsigned kWidth = 16;
  static constexpr unsigned kAllPlaces = 0xFFFF;
  static constexpr bool kLooksUp = false;  // pshufb came with SSSE3
  static V Table(const char*) { return _mm_setzero_si128(); }
  static V Lookup(V, V) { return _mm_setzero_si128(); }
  static V Load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
  static V Set(char c) { return _mm_set1_epi8(c); }
  static V Zero() { return _mm_setzero_si128(); }
  static V Eq(V a, V b) { return _mm_cmpeq_epi8(a, b); }
  static V And(V a, V b) { return _mm_and_si128(a, b); }
  static V Or(V a, V b) { return _mm_or_si128(a, b); }
  static V Sub(V a, V b) { return _mm_sub_epi8(a, b); }
  static V AndNot(V a, V b) { return _mm_andnot_si128(a, b); }
  static unsigned Mask(V v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }
  static bool None(V v) { return _mm_movemask_epi8(v) == 0; }
  // The sum of the byte counters.
  static std::size_t Sum(V counters) {
    const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    return static_cast<std::size_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
  }
};

// Made for speed, as the file is: made small, its loops where CRs are counted ran a fifth
// slower; made for speed at its utmost, it took 1 KiB more of the exe and ran no faster.
#include "rtl/wide_line_scan.h"

}  // namespace sse2
#pragma GCC pop_options

// SSSE3: 16 bytes a round, with the lookup that pshufb gives, for processors without AVX2. Made
// small, as the AVX2 scan is.
#pragma GCC push_options
#pragma GCC target("ssse3")
#pragma GCC optimize("Os")
namespace ssse3 {

struct Vec : sse2::Vec {
  static constexpr bool kLooksUp = true;
  static V Table(const char* entries) { return _mm_load_si128(reinterpret_cast<const __m128i*>(entries)); }
  // The entry each byte's low four bits pick; 0 for a byte above 0x7F.
  static V Lookup(V table, V bytes) { return _mm_shuffle_epi8(table, bytes); }
};

#include "rtl/wide_line_scan.h"

}  // namespace ssse3
#pragma GCC pop_options

// AVX2: 32 bytes a round. Made small: made for speed, it took 1 KiB more of the exe and ran no
// faster in the bench.
#pragma GCC push_options
#pragma GCC target("avx2")
#pragma GCC optimize("Os")
namespace avx2 {

struct Vec {
  using V = __m256i;
  static constexpr unsigned kWidth = 32;
  static constexpr unsigned kAllPlaces = 0xFFFFFFFF;
  static constexpr bool kLooksUp = true;
  static V Table(const char* entries) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(entries)));
  }
  // The entry each byte's low four bits pick; 0 for a byte above 0x7F.
  static V Lookup(V table, V bytes) { return _mm256_shuffle_epi8(table, bytes); }
  static V Load(const char* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }
  static V Set(char c) { return _mm256_set1_epi8(c); }
  static V Zero() { return _mm256_setzero_si256(); }
  static V Eq(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
  static V And(V a, V b) { return _mm256_and_si256(a, b); }
  static V Or(V a, V b) { return _mm256_or_si256(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_epi8(a, b); }
  static V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }
  static unsigned Mask(V v) { return static_cast<unsigned>(_mm256_movemask_epi8(v)); }
  static bool None(V v) { return _mm256_testz_si256(v, v) != 0; }
  static std::size_t Sum(V counters) {
    const __m256i sums = _mm256_sad_epu8(counters, _mm256_setzero_si256());
    const __m128i both = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    return static_cast<std::size_t>(_mm_cvtsi128_si32(both) + _mm_extract_epi16(both, 4));
  }
};

#include "rtl/wide_line_scan.h"

// The scan leaves the upper halves of the vector registers in use, which slows every SSE
// instruction after it, in this program or in the system's code (by a false dependency on
// newer processors, by a change of state costing dozens of cycles on older ones): the SSE2 scan
// ran a third as fast after one AVX2 scan. The compiler clears them on return only in code
// made for AVX as a whole, not in a function made for it by a pragma, so the scan's entries do.
std::size_t FindLineStop(const char* data, std::size_t size, LineStops stops, std::size_t* crs) noexcept {
  const std::size_t at = WideFindLineStop(data, size, stops, crs);
  _mm256_zeroupper();
  return at;
}

std::size_t SkipCrs(const char* data, std::size_t size) noexcept {
  const std::size_t at = WideSkipCrs(data, size);
  _mm256_zeroupper();
  return at;
}

}  // namespace avx2
#pragma GCC pop_options

constexpr ByteScans kPortable = {FindLineStopPortable, SkipCrsPortable};
constexpr ByteScans kSse2 = {sse2::WideFindLineStop, sse2::WideSkipCrs};
constexpr ByteScans kSsse3 = {ssse3::WideFindLineStop, ssse3::WideSkipCrs};
constexpr ByteScans kAvx2 = {avx2::FindLineStop, avx2::SkipCrs};

// AVX2 needs the processor's instructions and a system that saves the wide registers on a switch
// of threads (OSXSAVE, with XCR0 holding the SSE and AVX state). Asked of the processor directly:
// the compiler's own check brings a module of its run-time library for one answer.
bool HasSsse3() noexcept {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  constexpr unsigned kSsse3 = 1u << 9;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & kSsse3) != 0;
}

bool HasAvx2() noexcept {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  constexpr unsigned kOsXsave = 1u << 27, kAvx = 1u << 28;
  if ((ecx & (kOsXsave | kAvx)) != (kOsXsave | kAvx)) return false;
  unsigned xcr0Low = 0, xcr0High = 0;
  __asm__("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
  constexpr unsigned kSseAndAvxState = 0x6;
  if ((xcr0Low & kSseAndAvxState) != kSseAndAvxState) return false;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  constexpr unsigned kAvx2 = 1u << 5;
  return (ebx & kAvx2) != 0;
}

}  // namespace

bool ProcessorHas(ByteScan scan) noexcept {
  const bool sse2 = ::IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != FALSE;
  switch (scan) {
    case ByteScan::Portable: return true;
    case ByteScan::Sse2: return sse2;
    case ByteScan::Ssse3: return sse2 && HasSsse3();
    case ByteScan::Avx2: return sse2 && HasAvx2();
  }
  return false;
}

ByteScan WidestScan(bool (*has)(ByteScan) noexcept) noexcept {
  constexpr ByteScan kWidestFirst[] = {ByteScan::Avx2, ByteScan::Ssse3, ByteScan::Sse2};
  for (const ByteScan kind : kWidestFirst) {
    if (has(kind)) return kind;
  }
  return ByteScan::Portable;
}

const ByteScans& ScansOf(ByteScan scan) noexcept {
  switch (scan) {
    case ByteScan::Avx2: return kAvx2;
    case ByteScan::Ssse3: return kSsse3;
    case ByteScan::Sse2: return kSse2;
    case ByteScan::Portable: break;
  }
  return kPortable;
}

std::size_t FindLineStop(const char* data, std::size_t size, LineStops stops, std::size_t* crs) noexcept {
  return ChosenScans().findLineStop(data, size, stops, crs);
}

std::size_t SkipCrs(const char* data, std::size_t size) noexcept {
  return ChosenScans().skipCrs(data, size);
}

}  // namespace rtl
