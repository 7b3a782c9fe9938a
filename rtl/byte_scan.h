// Finding where a first-line search must look closer, at the speed of memory: AVX2, SSSE3 or SSE2
// where the processor has them.
#pragma once

#include <cstddef>

#include "rtl/line_rules.h"

namespace rtl {

// The most characters of a text that a scan compares at each place.
constexpr std::size_t kScanPrefix = 8;

// What a scan stops at, for a search of a text (without CR or LF) whose first length characters
// (1 to kScanPrefix) are text[0, length): a LF; a 0x1A at a mark place, data[markAt],
// data[markAt + kTextBlock] and so on (markAt < kTextBlock); a CR, unless CRs are counted; and a
// place where those characters may start, CRs left out: they match from there on as far as the
// data goes, with no line end among them. A place that those characters only nearly match is no
// stop, however many such places the line holds.
struct LineStops {
  const char* text;
  std::size_t length;
  std::size_t markAt;
};

// The index of the first stop in data[0, size), or size when there is none. When crs is given,
// a CR is no stop: the CRs before the index are added to *crs.
std::size_t FindLineStop(const char* data, std::size_t size, LineStops stops, std::size_t* crs) noexcept;

// The index of the first byte in data[0, size) that is no CR, or size.
std::size_t SkipCrs(const char* data, std::size_t size) noexcept;

}  // namespace rtl
