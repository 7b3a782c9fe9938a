// Finding bytes in a block at the speed of memory: AVX2 or SSE2 where the processor has them.
#pragma once

#include <cstddef>

namespace rtl {

// The index of the first byte equal to value in data[0, size), or size when there is none.
std::size_t FindByte(const char* data, std::size_t size, char value) noexcept;
// The index of the first byte equal to either value in data[0, size), or size when there is none.
std::size_t FindEither(const char* data, std::size_t size, char first, char second) noexcept;
// The index of the first place in data[0, size) where first stands with second right behind it,
// both inside the block, or size when there is none.
std::size_t FindPair(const char* data, std::size_t size, char first, char second) noexcept;

}  // namespace rtl
