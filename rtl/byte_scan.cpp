// FindLineStop: a portable scan, an SSE2 and an AVX2 one, picked once by the processor.
#include "rtl/byte_scan.h"

#include <windows.h>

#include <cpuid.h>
#include <immintrin.h>
#include <cstdint>
#include <cstring>

#include "rtl/byte_scan_detail.h"

namespace rtl {
namespace {

constexpr char kLf = 0x0A;
constexpr char kCr = 0x0D;

// Portable: a byte at a time, the rule itself.
std::size_t FindLineStopPortable(const char* data, std::size_t size, LineStops stops, std::size_t* crs) noexcept {
  std::size_t i = 0;
  std::size_t count = 0;
  for (; i < size; ++i) {
    const char c = data[i];
    if (c == kLf) break;
    if (c == kCr) {
      if (crs == nullptr) break;
      ++count;
    } else if (c == stops.first &&
               (stops.anySecond || i + 1 == size || data[i + 1] == stops.second || data[i + 1] == kCr)) {
      break;
    }
  }
  if (crs != nullptr) *crs += count;
  return i;
}

// The wide scans take a block's bytes and the bytes one further in two loads, and stop at the
// first place where one of the stops stands; the tails go to the portable scan. Counting CRs is
// a scan of its own, so that the one that stops at them pays nothing for it.
#define SCAN_INLINE __attribute__((always_inline)) inline

// SSE2: 16 bytes a round.
struct Sse2Stops {
  __m128i lf, cr, first, second, anySecond;
};

__attribute__((target("sse2"))) SCAN_INLINE Sse2Stops Sse2Of(LineStops stops) {
  return {_mm_set1_epi8(kLf), _mm_set1_epi8(kCr), _mm_set1_epi8(stops.first), _mm_set1_epi8(stops.second),
          _mm_set1_epi8(stops.anySecond ? -1 : 0)};
}

template <bool kCountCrs>
__attribute__((target("sse2"))) std::size_t FindLineStopSse2(const char* data, std::size_t size, LineStops stops,
                                                             std::size_t* crs) noexcept {
  const Sse2Stops v = Sse2Of(stops);
  std::size_t i = 0;
  std::size_t count = 0;
  for (; i + 17 <= size; i += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
    const __m128i atCr = _mm_cmpeq_epi8(here, v.cr);
    const __m128i goesOn =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(next, v.second), _mm_cmpeq_epi8(next, v.cr)), v.anySecond);
    __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(here, v.lf), _mm_and_si128(_mm_cmpeq_epi8(here, v.first), goesOn));
    if (!kCountCrs) hits = _mm_or_si128(hits, atCr);
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    const auto crMask = static_cast<unsigned>(_mm_movemask_epi8(atCr));
    if (mask != 0) {
      const int at = __builtin_ctz(mask);
      if (kCountCrs) *crs += count + static_cast<std::size_t>(__builtin_popcount(crMask & ((1u << at) - 1)));
      return i + static_cast<std::size_t>(at);
    }
    if (kCountCrs) count += static_cast<std::size_t>(__builtin_popcount(crMask));
  }
  if (kCountCrs) *crs += count;
  return i + FindLineStopPortable(data + i, size - i, stops, crs);
}

// AVX2: 64 bytes a round, told only whether they may hold a stop: a LF, a CR or the first
// character, by one load each half. LF (0x0A) and CR (0x0D) both give 0x0F with their low three
// bits set, so one compare finds both (and 0x08 to 0x0F, which the exact look rules out). Where
// one may stand, the stops are worked out exactly, 32 bytes at a time.
#define AVX2_INLINE __attribute__((target("avx2,popcnt"), always_inline)) inline

struct Avx2Stops {
  __m256i lf, cr, first, second, anySecond, low3, lineBytes;
};

AVX2_INLINE Avx2Stops Avx2Of(LineStops stops) {
  return {_mm256_set1_epi8(kLf),
          _mm256_set1_epi8(kCr),
          _mm256_set1_epi8(stops.first),
          _mm256_set1_epi8(stops.second),
          _mm256_set1_epi8(stops.anySecond ? -1 : 0),
          _mm256_set1_epi8(0x07),
          _mm256_set1_epi8(0x0F)};
}

AVX2_INLINE __m256i Load32(const char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

template <bool kCountCrs>
AVX2_INLINE __m256i MayStop(__m256i here, const Avx2Stops& v) {
  const __m256i first = _mm256_cmpeq_epi8(here, v.first);
  // Counted, a CR is no stop: only a LF is looked for beside the first character.
  if (kCountCrs) return _mm256_or_si256(first, _mm256_cmpeq_epi8(here, v.lf));
  return _mm256_or_si256(first, _mm256_cmpeq_epi8(_mm256_or_si256(here, v.low3), v.lineBytes));
}

// The exact stops among data[at, at + 32), which must have a byte after them.
template <bool kCountCrs>
AVX2_INLINE unsigned StopsAt(const char* at, const Avx2Stops& v) {
  const __m256i here = Load32(at);
  const __m256i next = Load32(at + 1);
  const __m256i goesOn =
      _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(next, v.second), _mm256_cmpeq_epi8(next, v.cr)), v.anySecond);
  __m256i hits =
      _mm256_or_si256(_mm256_cmpeq_epi8(here, v.lf), _mm256_and_si256(_mm256_cmpeq_epi8(here, v.first), goesOn));
  if (!kCountCrs) hits = _mm256_or_si256(hits, _mm256_cmpeq_epi8(here, v.cr));
  return static_cast<unsigned>(_mm256_movemask_epi8(hits));
}

AVX2_INLINE std::size_t CrsIn(__m256i bytes, const Avx2Stops& v) {
  return static_cast<std::size_t>(
      __builtin_popcount(static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, v.cr)))));
}

// The CRs among data[at, at + before).
AVX2_INLINE std::size_t CrsBefore(const char* at, unsigned before, const Avx2Stops& v) {
  const auto crs = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(Load32(at), v.cr)));
  return static_cast<std::size_t>(__builtin_popcount(crs & ((1u << before) - 1)));
}

// The stop at the first place of mask in data[at, at + 32), with the CRs before it added to
// count into *crs.
template <bool kCountCrs>
AVX2_INLINE std::size_t StopAt(const char* data, std::size_t at, unsigned mask, std::size_t count, std::size_t* crs,
                               const Avx2Stops& v) {
  const auto into = static_cast<unsigned>(__builtin_ctz(mask));
  if (kCountCrs) *crs += count + CrsBefore(data + at, into, v);
  _mm256_zeroupper();
  return at + into;
}

template <bool kCountCrs>
__attribute__((target("avx2,popcnt"))) std::size_t FindLineStopAvx2(const char* data, std::size_t size, LineStops stops,
                                                                    std::size_t* crs) noexcept {
  const Avx2Stops v = Avx2Of(stops);
  std::size_t i = 0;
  std::size_t count = 0;
  for (; i + 65 <= size; i += 64) {
    const __m256i low = Load32(data + i);
    const __m256i high = Load32(data + i + 32);
    const __m256i may = _mm256_or_si256(MayStop<kCountCrs>(low, v), MayStop<kCountCrs>(high, v));
    if (!_mm256_testz_si256(may, may)) {
      if (const unsigned mask = StopsAt<kCountCrs>(data + i, v)) return StopAt<kCountCrs>(data, i, mask, count, crs, v);
      if (kCountCrs) count += CrsIn(low, v);
      if (const unsigned mask = StopsAt<kCountCrs>(data + i + 32, v))
        return StopAt<kCountCrs>(data, i + 32, mask, count, crs, v);
      if (kCountCrs) count += CrsIn(high, v);
    } else if (kCountCrs) {
      count += CrsIn(low, v) + CrsIn(high, v);
    }
  }
  for (; i + 33 <= size; i += 32) {
    if (const unsigned mask = StopsAt<kCountCrs>(data + i, v)) return StopAt<kCountCrs>(data, i, mask, count, crs, v);
    if (kCountCrs) count += CrsIn(Load32(data + i), v);
  }
  _mm256_zeroupper();
  if (kCountCrs) *crs += count;
  return i + FindLineStopSse2<kCountCrs>(data + i, size - i, stops, crs);
}

template <std::size_t (*kStopAtCrs)(const char*, std::size_t, LineStops, std::size_t*) noexcept,
          std::size_t (*kCountCrs)(const char*, std::size_t, LineStops, std::size_t*) noexcept>
std::size_t Either(const char* data, std::size_t size, LineStops stops, std::size_t* crs) noexcept {
  return crs == nullptr ? kStopAtCrs(data, size, stops, crs) : kCountCrs(data, size, stops, crs);
}

constexpr ByteScans kPortable = {FindLineStopPortable};
constexpr ByteScans kSse2 = {Either<FindLineStopSse2<false>, FindLineStopSse2<true>>};
constexpr ByteScans kAvx2 = {Either<FindLineStopAvx2<false>, FindLineStopAvx2<true>>};

ByteScan Widest(ByteScan upTo) noexcept {
  if (upTo == ByteScan::Avx2 && ProcessorHas(ByteScan::Avx2)) return ByteScan::Avx2;
  if (upTo != ByteScan::Portable && ProcessorHas(ByteScan::Sse2)) return ByteScan::Sse2;
  return ByteScan::Portable;
}

// The set in use and its kind, chosen together so that they cannot disagree.
struct ActiveSet {
  ByteScan kind;
  const ByteScans* scans;
};

ActiveSet SetFor(ByteScan upTo) noexcept {
  const ByteScan kind = Widest(upTo);
  return {kind, &ScansOf(kind)};
}

ActiveSet& Active() noexcept {
  static ActiveSet active = SetFor(ByteScan::Avx2);
  return active;
}

// AVX2 (with POPCNT, which every processor with AVX2 has) needs the processor's instructions and a system that saves
// the wide registers on a switch of threads (OSXSAVE, with XCR0 holding the SSE and AVX state). Asked of the processor
// directly: the compiler's own check brings a module of its run-time library for one answer.
bool HasAvx2() noexcept {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  constexpr unsigned kOsXsave = 1u << 27, kAvx = 1u << 28;
  constexpr unsigned kPopcnt = 1u << 23;
  if ((ecx & (kOsXsave | kAvx | kPopcnt)) != (kOsXsave | kAvx | kPopcnt)) return false;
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
    case ByteScan::Avx2: return sse2 && HasAvx2();
  }
  return false;
}

const ByteScans& ScansOf(ByteScan scan) noexcept {
  switch (scan) {
    case ByteScan::Avx2: return kAvx2;
    case ByteScan::Sse2: return kSse2;
    case ByteScan::Portable: break;
  }
  return kPortable;
}

ByteScan ActiveByteScan() noexcept {
  return Active().kind;
}

ByteScan UseByteScan(ByteScan scan) noexcept {
  const ByteScan before = Active().kind;
  Active() = SetFor(scan);
  return before;
}

std::size_t FindLineStop(const char* data, std::size_t size, LineStops stops, std::size_t* crs) noexcept {
  return Active().scans->findLineStop(data, size, stops, crs);
}

}  // namespace rtl
