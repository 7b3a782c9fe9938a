// Finding where a first-line search must look closer, at the speed of memory: AVX2 or SSE2 where
// the processor has them.
#pragma once

#include <cstddef>

namespace rtl {

// A 0x1A ends the line only where it starts a block of kTextBlock bytes of the file.
constexpr std::size_t kTextBlock = 128;

// What a scan stops at, for a search of a text that starts with first (and second, unless
// anySecond): a LF; a 0x1A at one of the places that start a text block of the file,
// data[endMarkAt], data[endMarkAt + 128] and so on (endMarkAt < 128); a CR, unless CRs are
// counted; and first followed by second or by a CR (a CR is left out of the line, so the text
// may go on after it), or by anything when anySecond. first on the last byte of the block is a
// stop too, as what follows it is not known there.
struct LineStops {
  char first;
  char second;
  bool anySecond;
  std::size_t endMarkAt;
};

// The index of the first stop in data[0, size), or size when there is none. When crs is given,
// a CR is no stop: the CRs before the index are added to *crs.
std::size_t FindLineStop(const char* data, std::size_t size, LineStops stops, std::size_t* crs) noexcept;

}  // namespace rtl
