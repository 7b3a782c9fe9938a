// Finding a byte in a buffer at the speed of memory: AVX2 or SSE2 where the processor has them.
#pragma once

#include <cstddef>

namespace rtl {

enum class ByteScan { Portable, Sse2, Avx2 };

// The index of the first byte equal to value in data[0, size), or size when there is none.
std::size_t FindByte(const char* data, std::size_t size, char value) noexcept;
// The same for the first byte equal to any of the values.
std::size_t FindEither(const char* data, std::size_t size, char first, char second) noexcept;
std::size_t FindAnyOf3(const char* data, std::size_t size, char first, char second, char third) noexcept;

// The scan that FindByte, FindEither and FindAnyOf3 use: the widest the processor has.
ByteScan ActiveByteScan() noexcept;
// For tests: makes FindByte use scan, or the widest below it that the processor has; gives the
// one before.
ByteScan UseByteScan(ByteScan scan) noexcept;
bool ProcessorHas(ByteScan scan) noexcept;

// The scans themselves.
std::size_t FindAnyOf3Portable(const char* data, std::size_t size, char first, char second, char third) noexcept;
std::size_t FindAnyOf3Sse2(const char* data, std::size_t size, char first, char second, char third) noexcept;
std::size_t FindAnyOf3Avx2(const char* data, std::size_t size, char first, char second, char third) noexcept;

}  // namespace rtl
