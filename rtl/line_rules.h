// The rules of a file's first text line, stated once: the reader and every scan take their bytes,
// their block and their mark places from here.
//   1. A LF ends the line.
//   2. A CR followed by LF ends the line: the CR is left out (3) and the LF ends the line (1).
//   3. A CR not followed by LF is left out.
//   4. A 0x1A ends the line when it starts a kTextBlock-byte block of the file: at a mark place.
//   5. The end of the file ends the line.
//   6. Every other byte, NUL included, is a character; the line has no length limit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rtl {

constexpr char kLf = 0x0A;
constexpr char kCr = 0x0D;
constexpr char kEof = 0x1A;

constexpr std::size_t kTextBlock = 128;
static_assert((kTextBlock & (kTextBlock - 1)) == 0, "mark places are found by masking, not by division");

// The widest vector a scan compares at once: no wider than a text block, so that it holds one
// mark place at most.
constexpr std::size_t kWidestScan = 32;
static_assert(kWidestScan <= kTextBlock, "a scan's vector holds one mark place at most");

// How far from data[at] the next mark place at or after it lies, where data[markAt] is one
// (markAt below kTextBlock). A file's mark places are data[0] of a file read from its start,
// so that for a file offset the distance is MarkDistance(offset, 0).
constexpr std::size_t MarkDistance(std::uint64_t at, std::size_t markAt) {
  return static_cast<std::size_t>((markAt - at) & (kTextBlock - 1));
}

// Whether a byte ends the line where it stands, at `distance` from the next mark place (rules 1, 4).
constexpr bool EndsLine(char c, std::size_t distance) {
  return c == kLf || (c == kEof && distance == 0);
}

}  // namespace rtl
