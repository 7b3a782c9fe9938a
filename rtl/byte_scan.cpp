// FindByte: a word-at-a-time portable scan, an SSE2 and an AVX2 scan, picked once by the processor.
#include "rtl/byte_scan.h"

#include <windows.h>

#include <immintrin.h>
#include <cstdint>
#include <cstring>

namespace rtl {
namespace {

ByteScan Widest(ByteScan upTo) noexcept {
  if (upTo == ByteScan::Avx2 && ProcessorHas(ByteScan::Avx2)) return ByteScan::Avx2;
  if (upTo != ByteScan::Portable && ProcessorHas(ByteScan::Sse2)) return ByteScan::Sse2;
  return ByteScan::Portable;
}

ByteScan Detected() noexcept {
  return Widest(ByteScan::Avx2);
}

ByteScan& Active() noexcept {
  static ByteScan active = Detected();
  return active;
}

bool ProcessorHasSse2() noexcept {
  return ::IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != FALSE;
}

}  // namespace

bool ProcessorHas(ByteScan scan) noexcept {
  switch (scan) {
    case ByteScan::Portable: return true;
    case ByteScan::Sse2: return ProcessorHasSse2();
    case ByteScan::Avx2:
      // Also tells whether the system saves the wide registers, which AVX2 needs as much.
      __builtin_cpu_init();
      return ProcessorHasSse2() && __builtin_cpu_supports("avx2");
  }
  return false;
}

ByteScan ActiveByteScan() noexcept {
  return Active();
}

ByteScan UseByteScan(ByteScan scan) noexcept {
  const ByteScan before = Active();
  Active() = Widest(scan);
  return before;
}

std::size_t FindByte(const char* data, std::size_t size, char value) noexcept {
  return FindAnyOf3(data, size, value, value, value);
}

std::size_t FindEither(const char* data, std::size_t size, char first, char second) noexcept {
  return FindAnyOf3(data, size, first, second, second);
}

std::size_t FindAnyOf3(const char* data, std::size_t size, char first, char second, char third) noexcept {
  switch (Active()) {
    case ByteScan::Avx2: return FindAnyOf3Avx2(data, size, first, second, third);
    case ByteScan::Sse2: return FindAnyOf3Sse2(data, size, first, second, third);
    case ByteScan::Portable: break;
  }
  return FindAnyOf3Portable(data, size, first, second, third);
}

namespace {

constexpr std::uint32_t kOnes = 0x01010101u;
constexpr std::uint32_t kHighs = 0x80808080u;

// Four bytes at a time: a word holds the byte when (word ^ pattern) has a zero byte.
bool HoldsByte(std::uint32_t word, std::uint32_t pattern) {
  word ^= pattern;
  return ((word - kOnes) & ~word & kHighs) != 0;
}

std::uint32_t Pattern(char value) {
  return kOnes * static_cast<unsigned char>(value);
}

}  // namespace

std::size_t FindAnyOf3Portable(const char* data, std::size_t size, char first, char second, char third) noexcept {
  const std::uint32_t patterns[] = {Pattern(first), Pattern(second), Pattern(third)};
  std::size_t i = 0;
  for (; i + 4 <= size; i += 4) {
    std::uint32_t word = 0;
    std::memcpy(&word, data + i, 4);
    if (HoldsByte(word, patterns[0]) || HoldsByte(word, patterns[1]) || HoldsByte(word, patterns[2])) break;
  }
  for (; i < size; ++i) {
    if (data[i] == first || data[i] == second || data[i] == third) return i;
  }
  return size;
}

__attribute__((target("sse2"))) std::size_t FindAnyOf3Sse2(const char* data, std::size_t size, char first, char second,
                                                           char third) noexcept {
  const __m128i needles[] = {_mm_set1_epi8(first), _mm_set1_epi8(second), _mm_set1_epi8(third)};
  std::size_t i = 0;
  // 64 bytes a round, told apart only once one of them matches.
  for (; i + 64 <= size; i += 64) {
    __m128i any = _mm_setzero_si128();
    for (std::size_t part = 0; part < 64; part += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + part));
      any = _mm_or_si128(
          any, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, needles[0]), _mm_cmpeq_epi8(bytes, needles[1])),
                            _mm_cmpeq_epi8(bytes, needles[2])));
    }
    if (_mm_movemask_epi8(any) != 0) break;
  }
  for (; i + 16 <= size; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, needles[0]), _mm_cmpeq_epi8(bytes, needles[1])),
                     _mm_cmpeq_epi8(bytes, needles[2]));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
  for (; i < size; ++i) {
    if (data[i] == first || data[i] == second || data[i] == third) return i;
  }
  return size;
}

// 64 bytes a round as above, in two 32-byte registers; the tail goes to the SSE2 scan.
__attribute__((target("avx2"))) std::size_t FindAnyOf3Avx2(const char* data, std::size_t size, char first, char second,
                                                           char third) noexcept {
  const __m256i needles[] = {_mm256_set1_epi8(first), _mm256_set1_epi8(second), _mm256_set1_epi8(third)};
  std::size_t i = 0;
  for (; i + 64 <= size; i += 64) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 32));
    const __m256i lowHits =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(low, needles[0]), _mm256_cmpeq_epi8(low, needles[1])),
                        _mm256_cmpeq_epi8(low, needles[2]));
    const __m256i highHits =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(high, needles[0]), _mm256_cmpeq_epi8(high, needles[1])),
                        _mm256_cmpeq_epi8(high, needles[2]));
    if (const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(lowHits))) {
      return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    if (const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(highHits))) {
      return i + 32 + static_cast<std::size_t>(__builtin_ctz(mask));
    }
  }
  _mm256_zeroupper();
  return i + FindAnyOf3Sse2(data + i, size - i, first, second, third);
}

}  // namespace rtl
