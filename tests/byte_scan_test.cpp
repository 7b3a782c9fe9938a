// The line scans the processor offers: each stops where the rule says at every place and
// alignment, and the processor check agrees with the compiler's own.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rtl/byte_scan_detail.h"

namespace {

// Where the scan must stop in data[0, size), by the plain rule, and how many CRs lie before it.
struct Stop {
  std::size_t at;
  std::size_t crs;
};

Stop FirstStop(const char* data, std::size_t size, rtl::LineStops stops, bool countCrs) {
  Stop stop{0, 0};
  for (; stop.at < size; ++stop.at) {
    const char c = data[stop.at];
    const bool last = stop.at + 1 == size;
    if (c == '\n' || (c == '\r' && !countCrs)) break;
    if (c == '\x1A' && stop.at % 128 == stops.endMarkAt) break;
    if (c == '\r') ++stop.crs;
    if (c == stops.first &&
        (stops.anySecond || last || data[stop.at + 1] == stops.second || data[stop.at + 1] == '\r')) {
      break;
    }
  }
  return stop;
}

}  // namespace

// Each scan, at every place and alignment, against the plain rule: each kind of stop placed in
// turn, with CRs before it and, every other round, a 0x1A; a stop just past the end must never be
// seen. The texts' first characters take each way the AVX2 scan's lookup has of knowing them: an
// entry of their own ("N", NUL), one that a LF or a CR holds (then the SSE2 scan searches), none
// above 0x7F.
TEST(ByteScans, EveryScanStopsWhereTheRuleSaysAtEveryPlaceAndAlignment) {
  const struct {
    const char* name;
    rtl::LineStops stops;
  } searches[] = {{"a pair", {'N', 'E', false, 0}},
                  {"one character", {'\0', '\0', true, 0}},
                  {"a pair whose first character shares a LF's entry", {'Z', 'Y', false, 0}},
                  {"a pair whose first character shares a CR's entry", {'M', 'Y', false, 0}},
                  {"a pair that starts with an end mark", {'\x1A', 'Y', false, 0}},
                  {"a pair above 0x7F", {'\xC0', '\xC1', false, 0}}};
  std::vector<char> data(300, 'a');
  for (const rtl::ByteScan kind : {rtl::ByteScan::Portable, rtl::ByteScan::Sse2, rtl::ByteScan::Avx2}) {
    if (!rtl::ProcessorHas(kind)) continue;
    const rtl::ByteScans& set = rtl::ScansOf(kind);
    for (const auto& search : searches) {
      const char first = search.stops.first;
      const char second = search.stops.second;
      // The pieces placed: each stop, and what looks like one but is not: to the lookup, the
      // first character with its bit 0x10 flipped, 0x1D, and bytes like a TAB. A 0x1A is a stop
      // only at one of the places that start a 128-byte block of the file.
      const struct {
        std::string bytes;
        bool onEndMark;
      } placed[] = {{"\n", false},
                    {"\r", false},
                    {{first, second}, false},
                    {{first, '\r'}, false},
                    {{first, 'x'}, false},
                    {"\r\n", false},
                    {{'\0'}, false},
                    {{'\r', first}, false},
                    {"\x1A", true},
                    {"\x1A", false},
                    {{static_cast<char>(first ^ 0x10), second}, false},
                    {"\x1D\t\x0B", false}};
      for (const bool countCrs : {false, true}) {
        SCOPED_TRACE(std::string(rtl::NameOf(kind)) + ", " + search.name + (countCrs ? ", counting CRs" : ""));
        for (std::size_t start = 0; start < 17; ++start) {
          for (std::size_t size = 0; start + size <= 280; size += (size < 70 ? 1 : 13)) {
            for (std::size_t at = 0; at <= size; ++at) {
              std::fill(data.begin(), data.end(), 'a');
              // CRs now and then before the place, to be counted; the pieces by turns at it.
              for (std::size_t cr = at % 5; cr < at; cr += 7) data[start + cr] = '\r';
              const auto& piece = placed[at % std::size(placed)];
              std::copy(piece.bytes.begin(), piece.bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(start + at));
              // The end mark's places: on the piece, or elsewhere. A 0x1A just before it every
              // other round of the pieces, which is a stop only when it lands on one of them; in
              // the others the piece stands alone among bytes that are no stop.
              rtl::LineStops stops = search.stops;
              stops.endMarkAt = (piece.onEndMark ? at : at + 1 + at % 100) % 128;
              if (at > 0 && at / std::size(placed) % 2 == 0) data[start + at - 1] = '\x1A';
              // A stop of each kind just past the end.
              data[start + size] = first;
              data[start + size + 1] = '\n';
              const char* from = data.data() + start;
              const Stop expected = FirstStop(from, size, stops, countCrs);
              std::size_t crs = 0;
              ASSERT_EQ(set.findLineStop(from, size, stops, countCrs ? &crs : nullptr), expected.at)
                  << start << "+" << size << ", at " << at;
              ASSERT_EQ(crs, countCrs ? expected.crs : 0) << start << "+" << size << ", at " << at;
            }
          }
        }
      }
    }
  }
}

// A 0x1A ends the line only on a mark place. Each scan works out the next mark place from where
// its block starts: a lone 0x1A at every place of a line, at every distance before the next mark
// place, is a stop only at distance 0, however the distance falls against the scan's blocks.
TEST(ByteScans, ALoneEndMarkStopsOnlyOnAMarkPlaceAtEveryDistanceFromIt) {
  constexpr std::size_t kSize = 200;
  std::vector<char> data(kSize + 2, 'a');
  for (const rtl::ByteScan kind : {rtl::ByteScan::Portable, rtl::ByteScan::Sse2, rtl::ByteScan::Avx2}) {
    if (!rtl::ProcessorHas(kind)) continue;
    const rtl::ByteScans& set = rtl::ScansOf(kind);
    for (const bool countCrs : {false, true}) {
      SCOPED_TRACE(std::string(rtl::NameOf(kind)) + (countCrs ? ", counting CRs" : ""));
      for (std::size_t mark = 0; mark < kSize; ++mark) {
        std::fill(data.begin(), data.end(), 'a');
        data[mark] = '\x1A';
        data[kSize] = '\n';
        for (std::size_t distance = 0; distance < rtl::kTextBlock; ++distance) {
          const rtl::LineStops stops{'N', 'E', false, (mark + distance) % rtl::kTextBlock};
          std::size_t crs = 0;
          ASSERT_EQ(set.findLineStop(data.data(), kSize, stops, countCrs ? &crs : nullptr),
                    distance == 0 ? mark : kSize)
              << "a 0x1A at " << mark << ", " << distance << " bytes before a mark place";
        }
      }
    }
  }
}

// The check asks the processor and the system directly; the compiler's run-time check, which it
// stands in for, asks the same of both.
TEST(ByteScans, TheAvx2CheckAgreesWithTheCompilersOwn) {
  __builtin_cpu_init();
  const bool sse2 = ::IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != FALSE;
  EXPECT_EQ(rtl::ProcessorHas(rtl::ByteScan::Avx2),
            sse2 && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"));
}
