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
constexpr char kEof = 0x1A;

// The index, from data[at] on, of the next place where a 0x1A ends the line.
constexpr std::size_t NextMarkPlace(std::size_t at, std::size_t endMarkAt) {
  return (endMarkAt - at) & (kTextBlock - 1);
}

// The bit of the place in data[at, at + kWidth) where a 0x1A ends the line, or 0 when there is
// none there: a window no wider than a text block holds one at most. Out of line, as it is asked
// only where a 0x1A stands, and it keeps the scans' loops from counting the place down.
template <std::size_t kWidth>
__attribute__((noinline)) unsigned EndMarkBit(std::size_t at, std::size_t endMarkAt) {
  static_assert(kWidth <= 32);
  const std::size_t place = NextMarkPlace(at, endMarkAt);
  return place < kWidth ? 1u << place : 0;
}

// The stops for data + at.
constexpr LineStops From(LineStops stops, std::size_t at) {
  stops.endMarkAt = NextMarkPlace(at, stops.endMarkAt);
  return stops;
}

// Portable: a byte at a time, the rule itself.
std::size_t FindLineStopPortable(const char* data, std::size_t size, LineStops stops, std::size_t* crs) noexcept {
  std::size_t i = 0;
  std::size_t count = 0;
  for (; i < size; ++i) {
    const char c = data[i];
    if (c == kLf || (c == kEof && NextMarkPlace(i, stops.endMarkAt) == 0)) break;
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
// first place where one of the stops stands; the tails go to the narrower scan.
#define SCAN_INLINE __attribute__((always_inline)) inline

// SSE2: 16 bytes a round. It serves processors without AVX2 and the AVX2 scan's tails, and
// counts CRs or stops at them by a test in the round, which costs it less than a second copy of
// itself costs the program.
struct Sse2Stops {
  __m128i lf, cr, eof, first, second, anySecond;
};

__attribute__((target("sse2"))) SCAN_INLINE Sse2Stops Sse2Of(LineStops stops) {
  return {_mm_set1_epi8(kLf),         _mm_set1_epi8(kCr),          _mm_set1_epi8(kEof),
          _mm_set1_epi8(stops.first), _mm_set1_epi8(stops.second), _mm_set1_epi8(stops.anySecond ? -1 : 0)};
}

__attribute__((target("sse2"))) std::size_t FindLineStopSse2(const char* data, std::size_t size, LineStops stops,
                                                             std::size_t* crs) noexcept {
  const Sse2Stops v = Sse2Of(stops);
  const bool countCrs = crs != nullptr;
  std::size_t i = 0;
  std::size_t count = 0;
  for (; i + 17 <= size; i += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
    const __m128i atCr = _mm_cmpeq_epi8(here, v.cr);
    const __m128i goesOn =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(next, v.second), _mm_cmpeq_epi8(next, v.cr)), v.anySecond);
    __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(here, v.lf), _mm_and_si128(_mm_cmpeq_epi8(here, v.first), goesOn));
    if (!countCrs) hits = _mm_or_si128(hits, atCr);
    const auto eofs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, v.eof)));
    const auto mask =
        static_cast<unsigned>(_mm_movemask_epi8(hits)) | (eofs == 0 ? 0 : eofs & EndMarkBit<16>(i, stops.endMarkAt));
    const auto crMask = static_cast<unsigned>(_mm_movemask_epi8(atCr));
    if (mask != 0) {
      const int at = __builtin_ctz(mask);
      if (countCrs) *crs += count + static_cast<std::size_t>(__builtin_popcount(crMask & ((1u << at) - 1)));
      return i + static_cast<std::size_t>(at);
    }
    if (countCrs) count += static_cast<std::size_t>(__builtin_popcount(crMask));
  }
  if (countCrs) *crs += count;
  return i + FindLineStopPortable(data + i, size - i, From(stops, i), crs);
}

// AVX2: 64 bytes a round, told only whether they may hold a stop (a LF, a CR, a 0x1A or the
// first character) by one lookup a half: a byte's low four bits pick one of sixteen entries, and
// the byte may be a stop where its entry is the byte itself with bit 0x10 set. LF and 0x1A share
// the entry 0x1A, CR has 0x1D (unless CRs are counted), the first character its own, and an empty
// entry, 0, matches no byte. Only 0x1D and the first character with bit 0x10 flipped pass
// besides, and the exact look rules them out. A first character above 0x7F (for which the lookup
// gives 0) or whose entry a line byte holds cannot be looked up: such a text is searched by the
// SSE2 scan. Where a stop may stand, the stops are worked out exactly, in the half that may hold
// one.
#define AVX2_INLINE __attribute__((target("avx2,popcnt"), always_inline)) inline

// Set in every entry that stands for a byte, so that an empty one (0) stands for none.
constexpr char kEntryBit = 0x10;

// The lookup's sixteen entries; false when the first character cannot have one of its own.
bool StopEntriesOf(LineStops stops, bool countCrs, char (&entries)[16]) {
  std::memset(entries, 0, sizeof entries);
  entries[kLf & 15] = kLf | kEntryBit;
  if (!countCrs) entries[kCr & 15] = kCr | kEntryBit;
  const auto first = static_cast<unsigned char>(stops.first);
  char& entry = entries[first & 15];
  if (first > 0x7F || entry != 0) return false;
  entry = static_cast<char>(first | kEntryBit);
  return true;
}

struct Avx2Stops {
  __m256i lf, cr, eof, first, second, anySecond, stopEntries, entryBit;
};

AVX2_INLINE Avx2Stops Avx2Of(LineStops stops, const char (&entries)[16]) {
  return {_mm256_set1_epi8(kLf),
          _mm256_set1_epi8(kCr),
          _mm256_set1_epi8(kEof),
          _mm256_set1_epi8(stops.first),
          _mm256_set1_epi8(stops.second),
          _mm256_set1_epi8(stops.anySecond ? -1 : 0),
          _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entries))),
          _mm256_set1_epi8(kEntryBit)};
}

AVX2_INLINE __m256i Load32(const char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// Where here may hold a stop: where the entry that a byte picks is the byte with the entry bit set.
AVX2_INLINE __m256i MayStop(__m256i here, const Avx2Stops& v) {
  return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(v.stopEntries, here), _mm256_or_si256(here, v.entryBit));
}

// The exact stops among data[at, at + 32), which must have a byte after them, where may tells
// where one may stand. Most halves that may hold a stop hold the first character alone, and a
// line byte is never the first character (none shares its entry): the line bytes are looked for
// only where may holds more than the first character.
AVX2_INLINE unsigned StopsAt(const char* data, std::size_t at, __m256i may, const Avx2Stops& v, std::size_t endMarkAt,
                             bool countCrs) {
  const __m256i here = Load32(data + at);
  const __m256i next = Load32(data + at + 1);
  const __m256i goesOn =
      _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(next, v.second), _mm256_cmpeq_epi8(next, v.cr)), v.anySecond);
  const __m256i firsts = _mm256_cmpeq_epi8(here, v.first);
  __m256i hits = _mm256_and_si256(firsts, goesOn);
  if (_mm256_testc_si256(firsts, may)) return static_cast<unsigned>(_mm256_movemask_epi8(hits));
  hits = _mm256_or_si256(hits, _mm256_cmpeq_epi8(here, v.lf));
  if (!countCrs) hits = _mm256_or_si256(hits, _mm256_cmpeq_epi8(here, v.cr));
  const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(hits));
  const auto eofs = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(here, v.eof)));
  return eofs == 0 ? mask : mask | (eofs & EndMarkBit<32>(at, endMarkAt));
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
// count into *crs when they are counted.
AVX2_INLINE std::size_t StopAt(const char* data, std::size_t at, unsigned mask, std::size_t count, std::size_t* crs,
                               const Avx2Stops& v) {
  const auto into = static_cast<unsigned>(__builtin_ctz(mask));
  if (crs != nullptr) *crs += count + CrsBefore(data + at, into, v);
  _mm256_zeroupper();
  return at + into;
}

// A round of the AVX2 scan that may hold a stop: its two halves, and where in each one may stand.
struct Round {
  __m256i low, high, mayLow, mayHigh;
};

// Passes the rounds from data[*at] on that hold no stop, counting their CRs when kCountCrs, while
// a round and the byte after it lie before size; *at is then where it stopped. True when that is
// a round that may hold a stop, given in *round. Whether CRs are counted is decided once, outside
// the loop that nearly every byte of a big file goes through: tested in each round, it cost the
// scan a tenth of its speed and more.
template <bool kCountCrs>
AVX2_INLINE bool PassQuietRounds(const char* data, std::size_t size, std::size_t* at, std::size_t* count,
                                 const Avx2Stops& v, Round* round) {
  for (std::size_t i = *at;; i += 64) {
    if (i + 65 > size) {
      *at = i;
      return false;
    }
    const __m256i low = Load32(data + i);
    const __m256i high = Load32(data + i + 32);
    const __m256i mayLow = MayStop(low, v);
    const __m256i mayHigh = MayStop(high, v);
    const __m256i may = _mm256_or_si256(mayLow, mayHigh);
    if (!_mm256_testz_si256(may, may)) [[unlikely]] {
      *at = i;
      *round = {low, high, mayLow, mayHigh};
      return true;
    }
    if (kCountCrs) *count += CrsIn(low, v) + CrsIn(high, v);
  }
}

__attribute__((target("avx2,popcnt"))) std::size_t FindLineStopAvx2(const char* data, std::size_t size, LineStops stops,
                                                                    std::size_t* crs) noexcept {
  const bool countCrs = crs != nullptr;
  char entries[16];
  if (!StopEntriesOf(stops, countCrs, entries)) return FindLineStopSse2(data, size, stops, crs);
  const Avx2Stops v = Avx2Of(stops, entries);
  std::size_t i = 0;
  std::size_t count = 0;
  Round round;
  while (countCrs ? PassQuietRounds<true>(data, size, &i, &count, v, &round)
                  : PassQuietRounds<false>(data, size, &i, &count, v, &round)) {
    // Only the half that may hold one is looked at closely.
    if (!_mm256_testz_si256(round.mayLow, round.mayLow)) {
      if (const unsigned mask = StopsAt(data, i, round.mayLow, v, stops.endMarkAt, countCrs))
        return StopAt(data, i, mask, count, crs, v);
    }
    if (countCrs) count += CrsIn(round.low, v);
    if (!_mm256_testz_si256(round.mayHigh, round.mayHigh)) {
      if (const unsigned mask = StopsAt(data, i + 32, round.mayHigh, v, stops.endMarkAt, countCrs))
        return StopAt(data, i + 32, mask, count, crs, v);
    }
    if (countCrs) count += CrsIn(round.high, v);
    i += 64;
  }
  _mm256_zeroupper();
  if (countCrs) *crs += count;
  return i + FindLineStopSse2(data + i, size - i, From(stops, i), crs);
}

constexpr ByteScans kPortable = {FindLineStopPortable};
constexpr ByteScans kSse2 = {FindLineStopSse2};
constexpr ByteScans kAvx2 = {FindLineStopAvx2};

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
