// The scans behind FindLineStop, one for each kind of processor, and the choice between them: for
// the tests, which run each one the processor has.
#pragma once

#include <cstddef>

#include "rtl/byte_scan.h"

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
  std::size_t (*findLineStop)(const char* data, std::size_t size, LineStops stops, std::size_t* crs) noexcept;
};

bool ProcessorHas(ByteScan scan) noexcept;
const ByteScans& ScansOf(ByteScan scan) noexcept;

// The scan that FindLineStop uses: the widest the processor has.
ByteScan ActiveByteScan() noexcept;
// Makes them use scan, or the widest below it that the processor has; gives the one before.
ByteScan UseByteScan(ByteScan scan) noexcept;

}  // namespace rtl
