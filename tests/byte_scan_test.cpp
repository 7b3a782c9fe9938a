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
// turn, with CRs and a 0x1A before it; a stop just past the end must never be seen.
TEST(ByteScans, EveryScanStopsWhereTheRuleSaysAtEveryPlaceAndAlignment) {
  const struct {
    const char* name;
    rtl::LineStops stops;
  } searches[] = {{"a pair", {'N', 'E', false, 0}}, {"one character", {'\0', '\0', true, 0}}};
  // The pieces placed: each stop, and what looks like one but is not. A 0x1A is a stop only at
  // one of the places that start a 128-byte block of the file.
  const struct {
    std::string bytes;
    bool onEndMark;
  } placed[] = {{"\n", false},   {"\r", false},   {"NE", false},  {"N\r", false}, {"Nx", false},
                {"\r\n", false}, {{'\0'}, false}, {"\rN", false}, {"\x1A", true}, {"\x1A", false}};
  std::vector<char> data(300, 'a');
  for (const rtl::ByteScan kind : {rtl::ByteScan::Portable, rtl::ByteScan::Sse2, rtl::ByteScan::Avx2}) {
    if (!rtl::ProcessorHas(kind)) continue;
    const rtl::ByteScans& set = rtl::ScansOf(kind);
    for (const auto& search : searches) {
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
              // The end mark's places: on the piece, or elsewhere. A 0x1A just before it, which
              // is a stop only when it lands on one of them.
              rtl::LineStops stops = search.stops;
              stops.endMarkAt = (piece.onEndMark ? at : at + 1 + at % 100) % 128;
              if (at > 0) data[start + at - 1] = '\x1A';
              // A stop of each kind just past the end.
              data[start + size] = 'N';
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

// The check asks the processor and the system directly; the compiler's run-time check, which it
// stands in for, asks the same of both.
TEST(ByteScans, TheAvx2CheckAgreesWithTheCompilersOwn) {
  __builtin_cpu_init();
  const bool sse2 = ::IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != FALSE;
  EXPECT_EQ(rtl::ProcessorHas(rtl::ByteScan::Avx2),
            sse2 && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"));
}
