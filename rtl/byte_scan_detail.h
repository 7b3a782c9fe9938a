// The scans behind FindByte, FindEither and FindPair, one set for each kind of processor, and the
// choice between them: for the tests, which run each set the processor has.
#pragma once

#include <cstddef>

namespace rtl {

enum class ByteScan { Portable, Sse2, Avx2 };

constexpr const char* NameOf(ByteScan scan) {
  switch (scan) {
    case ByteScan::Portable: return "Portable";
    case ByteScan::Sse2: return "Sse2";
    case ByteScan::Avx2: return "Avx2";
  }
  return "Unknown";
}

struct ByteScans {
  std::size_t (*findByte)(const char* data, std::size_t size, char value) noexcept;
  std::size_t (*findEither)(const char* data, std::size_t size, char first, char second) noexcept;
  std::size_t (*findPair)(const char* data, std::size_t size, char first, char second) noexcept;
};

bool ProcessorHas(ByteScan scan) noexcept;
const ByteScans& ScansOf(ByteScan scan) noexcept;

// The set that FindByte, FindEither and FindPair use: the widest the processor has.
ByteScan ActiveByteScan() noexcept;
// Makes them use scan, or the widest below it that the processor has; gives the one before.
ByteScan UseByteScan(ByteScan scan) noexcept;

}  // namespace rtl
