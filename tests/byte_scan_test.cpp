// The byte scans of each set the processor offers: each finds the first match at every place
// and alignment, and the processor check agrees with the compiler's own.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rtl/byte_scan_detail.h"

// Each scan of each set, at every place and alignment, against the plain rule of what it must
// find; a match just past the end must never be seen.
TEST(ByteScans, EveryScanFindsTheFirstMatchAtEveryPlaceAndAlignment) {
  using Run = std::size_t (*)(const rtl::ByteScans&, const char*, std::size_t);
  using MatchesAt = bool (*)(const char*, std::size_t, std::size_t);
  const struct {
    const char* name;
    Run run;
    MatchesAt matchesAt;  // whether the scan must stop at index i of data[0, size)
  } scans[] = {
      {"FindByte of LF",
       [](const rtl::ByteScans& set, const char* d, std::size_t n) { return set.findByte(d, n, '\n'); },
       [](const char* d, std::size_t, std::size_t i) { return d[i] == '\n'; }},
      {"FindEither of LF and CR",
       [](const rtl::ByteScans& set, const char* d, std::size_t n) { return set.findEither(d, n, '\n', '\r'); },
       [](const char* d, std::size_t, std::size_t i) { return d[i] == '\n' || d[i] == '\r'; }},
      {"FindPair of LF CR",
       [](const rtl::ByteScans& set, const char* d, std::size_t n) { return set.findPair(d, n, '\n', '\r'); },
       [](const char* d, std::size_t n, std::size_t i) { return i + 1 < n && d[i] == '\n' && d[i + 1] == '\r'; }},
  };
  const auto firstMatch = [](MatchesAt matchesAt, const char* data, std::size_t size) {
    std::size_t i = 0;
    while (i < size && !matchesAt(data, size, i)) ++i;
    return i;
  };
  std::vector<char> data(300, 'a');
  for (const rtl::ByteScan kind : {rtl::ByteScan::Portable, rtl::ByteScan::Sse2, rtl::ByteScan::Avx2}) {
    if (!rtl::ProcessorHas(kind)) continue;
    const rtl::ByteScans& set = rtl::ScansOf(kind);
    for (const auto& scan : scans) {
      SCOPED_TRACE(std::string(rtl::NameOf(kind)) + ", " + scan.name);
      for (std::size_t start = 0; start < 17; ++start) {
        for (std::size_t size = 0; start + size <= 280; size += (size < 70 ? 1 : 13)) {
          for (std::size_t at = 0; at <= size; ++at) {
            // An LF CR pair, an LF or a CR by turns at the place; an LF CR just past the end.
            const std::string placed[] = {"\n\r", "\n", "\r"};
            const std::string& piece = placed[at % 3];
            std::copy(piece.begin(), piece.end(), data.begin() + static_cast<std::ptrdiff_t>(start + at));
            data[start + size] = '\n';
            data[start + size + 1] = '\r';
            const char* from = data.data() + start;
            ASSERT_EQ(scan.run(set, from, size), firstMatch(scan.matchesAt, from, size))
                << start << "+" << size << ", at " << at;
            std::fill(data.begin(), data.end(), 'a');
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
  EXPECT_EQ(rtl::ProcessorHas(rtl::ByteScan::Avx2), sse2 && __builtin_cpu_supports("avx2"));
}
