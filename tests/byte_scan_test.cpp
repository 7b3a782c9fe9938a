// The line scans the processor offers: each stops where the rule says at every place and
// alignment, and the processor check agrees with the compiler's own.
#include <windows.h>

#include <cpuid.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rtl/byte_scan_detail.h"
#include "tests/support/scan_choice.h"

namespace {

using testing_support::NameOf;

// Whether the text's first characters may start at data[at] by the plain rule: each one in turn,
// CRs left out after the first, as far as the data goes, none of them a line end.
bool MayStart(const char* data, std::size_t size, std::size_t at, const rtl::LineStops& stops) {
  std::size_t matched = 0;
  for (std::size_t i = at; i < size && matched < stops.length; ++i) {
    const char c = data[i];
    if (c == '\r' && matched > 0) continue;
    if (c == '\n' || (c == '\x1A' && i % 128 == stops.markAt) || c != stops.text[matched]) return false;
    ++matched;
  }
  return true;
}

// Where the scan must stop in data[0, size), by the plain rule, and how many CRs lie before it.
struct Stop {
  std::size_t at;
  std::size_t crs;
};

Stop FirstStop(const char* data, std::size_t size, const rtl::LineStops& stops, bool countCrs) {
  Stop stop{0, 0};
  for (; stop.at < size; ++stop.at) {
    const char c = data[stop.at];
    if (c == '\n' || (c == '\x1A' && stop.at % 128 == stops.markAt)) break;
    if (c == '\r') {
      if (!countCrs) break;
      ++stop.crs;
      continue;
    }
    if (MayStart(data, size, stop.at, stops)) break;
  }
  return stop;
}

constexpr rtl::ByteScan kScans[] = {rtl::ByteScan::Portable, rtl::ByteScan::Sse2, rtl::ByteScan::Ssse3,
                                    rtl::ByteScan::Avx2};

// What is placed in a line for a text: each stop, and what nearly is one.
std::vector<std::string> PiecesFor(const std::string& prefix) {
  const char first = prefix[0];
  std::vector<std::string> pieces = {"\n", "\r", "\r\n", std::string(1, '\0'), {first}, {first, '\r'}, prefix};
  // The whole prefix but its last character, which is another.
  std::string nearMiss = prefix;
  nearMiss.back() = static_cast<char>(nearMiss.back() ^ 0x01);
  pieces.push_back(prefix.size() > 1 ? nearMiss : std::string{first, 'x'});
  // The prefix with CRs among its characters, one or three, which are left out.
  for (std::size_t cut = 1; cut < prefix.size(); cut += 2) {
    pieces.push_back(prefix.substr(0, cut) + "\r" + prefix.substr(cut));
    pieces.push_back(prefix.substr(0, cut) + "\r\r\r" + prefix.substr(cut));
  }
  if (prefix.size() > 1) {
    pieces.push_back({first, prefix[1]});
    pieces.push_back({first, '\r', prefix[1], 'x'});
    pieces.push_back({first, '\r', 'x'});
    pieces.push_back({static_cast<char>(first ^ 0x10), prefix[1]});
    pieces.push_back(prefix.substr(0, prefix.size() - 1) + "\n");
  }
  return pieces;
}

}  // namespace

// Each scan, at every place and alignment, against the plain rule: each kind of stop and near miss
// placed in turn, with CRs before it and, every other round, a 0x1A; a stop just past the end
// must never be seen. The texts are the patch's own, a text longer than the scan compares, and
// texts whose characters are line bytes or lie above 0x7F.
TEST(ByteScans, EveryScanStopsWhereTheRuleSaysAtEveryPlaceAndAlignment) {
  const std::string texts[] = {"NET DIR", std::string(1, '\0'), "ZY", "M\x1A", "\x1AY", "\xC0\xC1", "ABCDEFGHIJK"};
  std::vector<char> data(320, 'a');
  for (const rtl::ByteScan kind : kScans) {
    if (!rtl::ProcessorHas(kind)) continue;
    const rtl::ByteScans& set = rtl::ScansOf(kind);
    for (const std::string& text : texts) {
      const rtl::LineStops search{text.data(), std::min(text.size(), rtl::kScanPrefix), 0};
      const std::string prefix = text.substr(0, search.length);
      const std::vector<std::string> placed = PiecesFor(prefix);
      for (const bool countCrs : {false, true}) {
        SCOPED_TRACE(std::string(NameOf(kind)) + ", " + testing::PrintToString(text) +
                     (countCrs ? ", counting CRs" : ""));
        for (std::size_t start = 0; start < 9; ++start) {
          for (std::size_t size = 0; start + size <= 280; size += (size < 70 ? 1 : 13)) {
            for (std::size_t at = 0; at <= size; ++at) {
              std::fill(data.begin(), data.end(), 'a');
              // CRs now and then before the place, to be counted (a scan that stops at CRs would
              // stop at the first); the pieces by turns at it.
              if (countCrs) {
                for (std::size_t cr = at % 5; cr < at; cr += 7) data[start + cr] = '\r';
              }
              const std::string& piece = placed[at % placed.size()];
              std::copy(piece.begin(), piece.end(), data.begin() + static_cast<std::ptrdiff_t>(start + at));
              // The end mark's places: on the piece every third round, or elsewhere; a 0x1A just
              // before it every other round of the pieces.
              rtl::LineStops stops = search;
              stops.markAt = (at / placed.size() % 3 == 0 ? at : at + 1 + at % 100) % 128;
              if (at > 0 && at / placed.size() % 2 == 0) data[start + at - 1] = '\x1A';
              // A stop of each kind just past the end.
              data[start + size] = prefix[0];
              data[start + size + 1] = '\n';
              const char* from = data.data() + start;
              const Stop expected = FirstStop(from, size, stops, countCrs);
              std::size_t crs = 0;
              ASSERT_EQ(set.findLineStop(from, size, stops, countCrs ? &crs : nullptr), expected.at)
                  << start << "+" << size << ", at " << at << ", piece " << testing::PrintToString(piece);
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
  for (const rtl::ByteScan kind : kScans) {
    if (!rtl::ProcessorHas(kind)) continue;
    const rtl::ByteScans& set = rtl::ScansOf(kind);
    for (const bool countCrs : {false, true}) {
      SCOPED_TRACE(std::string(NameOf(kind)) + (countCrs ? ", counting CRs" : ""));
      for (std::size_t mark = 0; mark < kSize; ++mark) {
        std::fill(data.begin(), data.end(), 'a');
        data[mark] = '\x1A';
        data[kSize] = '\n';
        for (std::size_t distance = 0; distance < rtl::kTextBlock; ++distance) {
          const rtl::LineStops stops{"NE", 2, (mark + distance) % rtl::kTextBlock};
          std::size_t crs = 0;
          ASSERT_EQ(set.findLineStop(data.data(), kSize, stops, countCrs ? &crs : nullptr),
                    distance == 0 ? mark : kSize)
              << "a 0x1A at " << mark << ", " << distance << " bytes before a mark place";
        }
      }
    }
  }
}

// The CRs are passed at any length and alignment, and nothing after them is.
TEST(ByteScans, EveryScanSkipsCrsUpToTheFirstOtherByte) {
  std::vector<char> data(200, '\r');
  for (const rtl::ByteScan kind : kScans) {
    if (!rtl::ProcessorHas(kind)) continue;
    SCOPED_TRACE(NameOf(kind));
    for (std::size_t start = 0; start < 33; ++start) {
      for (std::size_t crs = 0; start + crs < 150; ++crs) {
        std::fill(data.begin(), data.end(), '\r');
        data[start + crs] = crs % 2 ? '\n' : 'x';
        EXPECT_EQ(rtl::ScansOf(kind).skipCrs(data.data() + start, 150 - start), crs);
        EXPECT_EQ(rtl::ScansOf(kind).skipCrs(data.data() + start, crs), crs) << "to the end";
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

// A processor without AVX2 takes the widest scan it has: SSSE3, which nearly all of them have,
// before the SSE2 scan of the few that lack it.
namespace {
std::vector<rtl::ByteScan> processorHas;
bool FakeProcessorHas(rtl::ByteScan scan) noexcept {
  return scan == rtl::ByteScan::Portable || std::count(processorHas.begin(), processorHas.end(), scan) > 0;
}
}  // namespace

TEST(ByteScans, EachProcessorTakesTheWidestScanItHas) {
  using rtl::ByteScan;
  const struct {
    std::vector<ByteScan> has;
    ByteScan taken;
  } kProcessors[] = {
      {{ByteScan::Sse2, ByteScan::Ssse3, ByteScan::Avx2}, ByteScan::Avx2},
      {{ByteScan::Sse2, ByteScan::Ssse3}, ByteScan::Ssse3},
      {{ByteScan::Sse2}, ByteScan::Sse2},
      {{}, ByteScan::Portable},
  };
  for (const auto& processor : kProcessors) {
    processorHas = processor.has;
    EXPECT_EQ(rtl::WidestScan(FakeProcessorHas), processor.taken) << processor.has.size() << " kinds";
  }
}

// After an AVX2 scan the upper halves of the vector registers are clear again (the processor
// tells which state is in use, XGETBV 1): in use, they would slow every SSE instruction after it.
TEST(ByteScans, TheAvx2ScanLeavesNoWideStateInUse) {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  constexpr unsigned kXgetbvInUse = 1u << 2;
  if (!rtl::ProcessorHas(rtl::ByteScan::Avx2) || !__get_cpuid_count(0xD, 1, &eax, &ebx, &ecx, &edx) ||
      (eax & kXgetbvInUse) == 0) {
    GTEST_SKIP() << "no AVX2, or no report of the state in use";
  }
  const std::string line(4096, 'z');
  const rtl::ByteScans& avx2 = rtl::ScansOf(rtl::ByteScan::Avx2);
  const auto wideStateInUse = [] {
    unsigned low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1));
    constexpr unsigned kAvxState = 1u << 2;
    return (low & kAvxState) != 0;
  };
  const std::size_t stop = avx2.findLineStop(line.data(), line.size(), {"NET DIR", 7, 0}, nullptr);
  EXPECT_FALSE(wideStateInUse()) << "after the search";
  EXPECT_EQ(stop, line.size());
  const std::string crs(4096, '\r');
  EXPECT_EQ(avx2.skipCrs(crs.data(), crs.size()), crs.size());
  EXPECT_FALSE(wideStateInUse()) << "after the skip of CRs";
}
