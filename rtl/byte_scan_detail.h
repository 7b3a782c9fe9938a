// The scans behind FindLineStop and SkipCrs, one for each kind of processor, and the one chosen:
// the scan tests run each one the processor has.
#pragma once

#include <cstddef>

#include "rtl/byte_scan.h"

namespace rtl {

enum class ByteScan { Portable, Sse2, Ssse3, Avx2 };

struct ByteScans {
  std::size_t (*findLineStop)(const char* data, std::size_t size, LineStops stops, std::size_t* crs) noexcept;
  std::size_t (*skipCrs)(const char* data, std::size_t size) noexcept;
};

bool ProcessorHas(ByteScan scan) noexcept;
const ByteScans& ScansOf(ByteScan scan) noexcept;
// The widest kind for which has tells true, AVX2 before SSSE3 before SSE2; the portable one where
// it tells none.
ByteScan WidestScan(bool (*has)(ByteScan) noexcept) noexcept;

// The scans FindLineStop and SkipCrs use: the widest the processor has, chosen once
// (rtl/byte_scan_choice.cpp, which a program of its own may replace at link time).
const ByteScans& ChosenScans() noexcept;

}  // namespace rtl
