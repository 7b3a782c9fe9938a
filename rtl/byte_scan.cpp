// FindByte: a word-at-a-time portable scan and an SSE2 scan, picked once by the processor.
#include "rtl/byte_scan.h"

#include <windows.h>

#include <emmintrin.h>
#include <cstdint>
#include <cstring>

namespace rtl {
namespace {

ByteScan Detected() noexcept {
  return ProcessorHasSse2() ? ByteScan::Sse2 : ByteScan::Portable;
}

ByteScan& Active() noexcept {
  static ByteScan active = Detected();
  return active;
}

}  // namespace

bool ProcessorHasSse2() noexcept {
  return ::IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != FALSE;
}

ByteScan ActiveByteScan() noexcept {
  return Active();
}

ByteScan UseByteScan(ByteScan scan) noexcept {
  const ByteScan before = Active();
  Active() = scan == ByteScan::Sse2 && !ProcessorHasSse2() ? ByteScan::Portable : scan;
  return before;
}

std::size_t FindByte(const char* data, std::size_t size, char value) noexcept {
  return Active() == ByteScan::Sse2 ? FindByteSse2(data, size, value) : FindBytePortable(data, size, value);
}

std::size_t FindEither(const char* data, std::size_t size, char first, char second) noexcept {
  return Active() == ByteScan::Sse2 ? FindEitherSse2(data, size, first, second)
                                    : FindEitherPortable(data, size, first, second);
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

std::size_t FindBytePortable(const char* data, std::size_t size, char value) noexcept {
  return FindEitherPortable(data, size, value, value);
}

std::size_t FindEitherPortable(const char* data, std::size_t size, char first, char second) noexcept {
  const std::uint32_t firstPattern = Pattern(first);
  const std::uint32_t secondPattern = Pattern(second);
  std::size_t i = 0;
  for (; i + 4 <= size; i += 4) {
    std::uint32_t word = 0;
    std::memcpy(&word, data + i, 4);
    if (HoldsByte(word, firstPattern) || HoldsByte(word, secondPattern)) break;
  }
  for (; i < size; ++i) {
    if (data[i] == first || data[i] == second) return i;
  }
  return size;
}

std::size_t FindByteSse2(const char* data, std::size_t size, char value) noexcept {
  return FindEitherSse2(data, size, value, value);
}

__attribute__((target("sse2"))) std::size_t FindEitherSse2(const char* data, std::size_t size, char first,
                                                           char second) noexcept {
  const __m128i firstNeedle = _mm_set1_epi8(first);
  const __m128i secondNeedle = _mm_set1_epi8(second);
  std::size_t i = 0;
  // 64 bytes a round, told apart only once one of them matches.
  for (; i + 64 <= size; i += 64) {
    __m128i any = _mm_setzero_si128();
    for (std::size_t part = 0; part < 64; part += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + part));
      any = _mm_or_si128(any, _mm_or_si128(_mm_cmpeq_epi8(bytes, firstNeedle), _mm_cmpeq_epi8(bytes, secondNeedle)));
    }
    if (_mm_movemask_epi8(any) != 0) break;
  }
  for (; i + 16 <= size; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, firstNeedle), _mm_cmpeq_epi8(bytes, secondNeedle));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
  for (; i < size; ++i) {
    if (data[i] == first || data[i] == second) return i;
  }
  return size;
}

}  // namespace rtl
