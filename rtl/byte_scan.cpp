// FindByte, FindEither and FindPair: a word-at-a-time portable set, an SSE2 and an AVX2 set,
// picked once by the processor.
#include "rtl/byte_scan.h"

#include <windows.h>

#include <cpuid.h>
#include <immintrin.h>
#include <cstdint>
#include <cstring>

#include "rtl/byte_scan_detail.h"

namespace rtl {
namespace {

// Portable: four bytes at a time; a word holds the byte when (word ^ pattern) has a zero byte.
constexpr std::uint32_t kOnes = 0x01010101u;
constexpr std::uint32_t kHighs = 0x80808080u;

std::uint32_t Pattern(char value) {
  return kOnes * static_cast<unsigned char>(value);
}

bool HoldsByte(std::uint32_t word, std::uint32_t pattern) {
  word ^= pattern;
  return ((word - kOnes) & ~word & kHighs) != 0;
}

std::uint32_t Word(const char* at) {
  std::uint32_t word = 0;
  std::memcpy(&word, at, 4);
  return word;
}

std::size_t FindEitherPortable(const char* data, std::size_t size, char first, char second) noexcept {
  const std::uint32_t a = Pattern(first);
  const std::uint32_t b = Pattern(second);
  std::size_t i = 0;
  while (i + 4 <= size && !HoldsByte(Word(data + i), a) && !HoldsByte(Word(data + i), b)) i += 4;
  while (i < size && data[i] != first && data[i] != second) ++i;
  return i;
}

std::size_t FindBytePortable(const char* data, std::size_t size, char value) noexcept {
  return FindEitherPortable(data, size, value, value);
}

std::size_t FindPairPortable(const char* data, std::size_t size, char first, char second) noexcept {
  if (size < 2) return size;
  for (std::size_t i = 0; i + 1 < size; ++i) {
    i += FindBytePortable(data + i, size - 1 - i, first);
    if (i + 1 >= size) break;
    if (data[i + 1] == second) return i;
  }
  return size;
}

// SSE2: 16 bytes a compare. Each scan takes the mask of the places that match in 16 bytes.
__attribute__((target("sse2"))) unsigned Mask16(__m128i hits) {
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

__attribute__((target("sse2"))) std::size_t FindEitherSse2(const char* data, std::size_t size, char first,
                                                           char second) noexcept {
  const __m128i a = _mm_set1_epi8(first);
  const __m128i b = _mm_set1_epi8(second);
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    if (const unsigned mask = Mask16(_mm_or_si128(_mm_cmpeq_epi8(bytes, a), _mm_cmpeq_epi8(bytes, b)))) {
      return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
  }
  return i + FindEitherPortable(data + i, size - i, first, second);
}

__attribute__((target("sse2"))) std::size_t FindByteSse2(const char* data, std::size_t size, char value) noexcept {
  const __m128i a = _mm_set1_epi8(value);
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    if (const unsigned mask = Mask16(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)), a))) {
      return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
  }
  return i + FindBytePortable(data + i, size - i, value);
}

__attribute__((target("sse2"))) std::size_t FindPairSse2(const char* data, std::size_t size, char first,
                                                         char second) noexcept {
  const __m128i a = _mm_set1_epi8(first);
  const __m128i b = _mm_set1_epi8(second);
  std::size_t i = 0;
  for (; i + 17 <= size; i += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
    if (const unsigned mask = Mask16(_mm_and_si128(_mm_cmpeq_epi8(here, a), _mm_cmpeq_epi8(next, b)))) {
      return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
  }
  const std::size_t rest = FindPairPortable(data + i, size - i, first, second);
  return rest == size - i ? size : i + rest;
}

// AVX2: 64 bytes a round, told apart 32 at a time only once one of them matches; the tails go to
// the SSE2 scans.
#define AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

AVX2_INLINE unsigned Mask32(__m256i hits) {
  return static_cast<unsigned>(_mm256_movemask_epi8(hits));
}

AVX2_INLINE __m256i Load32(const char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

AVX2_INLINE __m256i EitherHits(const char* at, __m256i a, __m256i b) {
  const __m256i bytes = Load32(at);
  return _mm256_or_si256(_mm256_cmpeq_epi8(bytes, a), _mm256_cmpeq_epi8(bytes, b));
}

AVX2_INLINE __m256i PairHits(const char* at, __m256i a, __m256i b) {
  return _mm256_and_si256(_mm256_cmpeq_epi8(Load32(at), a), _mm256_cmpeq_epi8(Load32(at + 1), b));
}

// Whether data[at, at + 64) holds a hit, by the hits of each half.
AVX2_INLINE bool AnyIn64(__m256i low, __m256i high) {
  const __m256i both = _mm256_or_si256(low, high);
  return !_mm256_testz_si256(both, both);
}

__attribute__((target("avx2"))) std::size_t FindEitherAvx2(const char* data, std::size_t size, char first,
                                                           char second) noexcept {
  const __m256i a = _mm256_set1_epi8(first);
  const __m256i b = _mm256_set1_epi8(second);
  std::size_t i = 0;
  while (i + 64 <= size && !AnyIn64(EitherHits(data + i, a, b), EitherHits(data + i + 32, a, b))) i += 64;
  for (; i + 32 <= size; i += 32) {
    if (const unsigned mask = Mask32(EitherHits(data + i, a, b))) {
      _mm256_zeroupper();
      return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
  }
  _mm256_zeroupper();
  return i + FindEitherSse2(data + i, size - i, first, second);
}

__attribute__((target("avx2"))) std::size_t FindByteAvx2(const char* data, std::size_t size, char value) noexcept {
  const __m256i a = _mm256_set1_epi8(value);
  std::size_t i = 0;
  while (i + 64 <= size &&
         !AnyIn64(_mm256_cmpeq_epi8(Load32(data + i), a), _mm256_cmpeq_epi8(Load32(data + i + 32), a))) {
    i += 64;
  }
  for (; i + 32 <= size; i += 32) {
    if (const unsigned mask = Mask32(_mm256_cmpeq_epi8(Load32(data + i), a))) {
      _mm256_zeroupper();
      return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
  }
  _mm256_zeroupper();
  return i + FindByteSse2(data + i, size - i, value);
}

__attribute__((target("avx2"))) std::size_t FindPairAvx2(const char* data, std::size_t size, char first,
                                                         char second) noexcept {
  const __m256i a = _mm256_set1_epi8(first);
  const __m256i b = _mm256_set1_epi8(second);
  std::size_t i = 0;
  while (i + 65 <= size && !AnyIn64(PairHits(data + i, a, b), PairHits(data + i + 32, a, b))) i += 64;
  for (; i + 33 <= size; i += 32) {
    if (const unsigned mask = Mask32(PairHits(data + i, a, b))) {
      _mm256_zeroupper();
      return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
  }
  _mm256_zeroupper();
  const std::size_t rest = FindPairSse2(data + i, size - i, first, second);
  return rest == size - i ? size : i + rest;
}

constexpr ByteScans kPortable = {FindBytePortable, FindEitherPortable, FindPairPortable};
constexpr ByteScans kSse2 = {FindByteSse2, FindEitherSse2, FindPairSse2};
constexpr ByteScans kAvx2 = {FindByteAvx2, FindEitherAvx2, FindPairAvx2};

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

// AVX2 needs the processor's instructions and a system that saves the wide registers on a
// switch of threads (OSXSAVE, with XCR0 holding the SSE and AVX state). Asked of the processor
// directly: the compiler's own check brings a module of its run-time library for one answer.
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

std::size_t FindByte(const char* data, std::size_t size, char value) noexcept {
  return Active().scans->findByte(data, size, value);
}

std::size_t FindEither(const char* data, std::size_t size, char first, char second) noexcept {
  return Active().scans->findEither(data, size, first, second);
}

std::size_t FindPair(const char* data, std::size_t size, char first, char second) noexcept {
  return Active().scans->findPair(data, size, first, second);
}

}  // namespace rtl
