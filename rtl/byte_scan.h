// Finding a byte in a buffer at the speed of memory: SSE2 where the processor has it.
#pragma once

#include <cstddef>

namespace rtl {

enum class ByteScan { Portable, Sse2 };

// The index of the first byte equal to value in data[0, size), or size when there is none.
std::size_t FindByte(const char* data, std::size_t size, char value) noexcept;
// The same for the first byte equal to either value.
std::size_t FindEither(const char* data, std::size_t size, char first, char second) noexcept;

// The scan FindByte uses: SSE2 when the processor has it, the portable one otherwise.
ByteScan ActiveByteScan() noexcept;
// For tests: makes FindByte use scan (SSE2 only where the processor has it); gives the one before.
ByteScan UseByteScan(ByteScan scan) noexcept;

// The two scans themselves.
std::size_t FindBytePortable(const char* data, std::size_t size, char value) noexcept;
std::size_t FindByteSse2(const char* data, std::size_t size, char value) noexcept;
std::size_t FindEitherPortable(const char* data, std::size_t size, char first, char second) noexcept;
std::size_t FindEitherSse2(const char* data, std::size_t size, char first, char second) noexcept;
bool ProcessorHasSse2() noexcept;

}  // namespace rtl
