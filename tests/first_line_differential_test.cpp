// The block-wise first-line search against a plain byte-at-a-time reading of the line rules,
// over generated files whose line ends, CRs, 0x1A bytes, names and NULs sit on every edge of the
// reader's buffer and of the 128-byte text blocks; with each byte scan the processor offers.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine_config/first_line_search.h"
#include "rtl/byte_scan_detail.h"
#include "tests/support/scratch_dir.h"

using engine_config::EntryMatch;
using engine_config::FindEntry;
using engine_config::PosInFirstLine;
using rtl::LineMatch;

using namespace std::string_literals;

namespace {

constexpr std::int64_t kReadBlock = 64 * 1024;  // the reader's buffer, whose edges are tested

// The first line read one byte at a time, exactly as the rules say, with each character's offset.
struct ReferenceLine {
  std::string characters;
  std::vector<std::int64_t> offsets;
};

ReferenceLine ReadReferenceLine(const std::string& bytes) {
  ReferenceLine line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\n') break;
    if (c == '\r') {
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') break;
      continue;
    }
    if (c == '\x1A' && i % 128 == 0) break;
    line.characters += c;
    line.offsets.push_back(static_cast<std::int64_t>(i));
  }
  return line;
}

LineMatch ReferenceFind(const ReferenceLine& line, const std::string& text, std::size_t fromIndex) {
  if (text.empty() || fromIndex > line.characters.size()) return {};
  const auto at = line.characters.find(text, fromIndex);
  if (at == std::string::npos) return {};
  return {static_cast<std::int64_t>(at) + 1, line.offsets[at]};
}

// Offsets where a feature sits on an edge: around each buffer edge and some text-block starts.
std::vector<std::int64_t> EdgeOffsets(std::int64_t size, std::mt19937& random) {
  std::vector<std::int64_t> offsets;
  for (std::int64_t edge = kReadBlock; edge < size; edge += kReadBlock) {
    for (std::int64_t d = -9; d <= 9; ++d) offsets.push_back(edge + d);
  }
  for (int i = 0; i < 6; ++i) {
    const std::int64_t block = std::uniform_int_distribution<std::int64_t>(0, size / 128 - 1)(random) * 128;
    for (std::int64_t d = -2; d <= 2; ++d) offsets.push_back(block + d);
  }
  std::erase_if(offsets, [&](std::int64_t at) { return at < 0 || at >= size; });
  return offsets;
}

std::string GeneratedFile(std::mt19937& random) {
  const auto size = std::uniform_int_distribution<std::int64_t>(kReadBlock - 200, 2 * kReadBlock + 300)(random);
  std::string bytes(static_cast<std::size_t>(size), 'x');
  const std::vector<std::int64_t> edges = EdgeOffsets(size, random);
  const auto pick = [&] { return edges[std::uniform_int_distribution<std::size_t>(0, edges.size() - 1)(random)]; };
  const std::string features[] = {"NET DIR\0\x01\x00"s, "\0"s, "\r"s, "\r\n"s, "\n"s, "\x1A"s, "NET DI"s, "\r\r"s};
  // One entry across the first buffer edge whenever the file reaches past it, the case a
  // block-wise search most easily gets wrong.
  const std::int64_t across = kReadBlock - 1 - static_cast<std::int64_t>(random() % (features[0].size() - 1));
  if (across + static_cast<std::int64_t>(features[0].size()) <= size) {
    std::copy(features[0].begin(), features[0].end(), bytes.begin() + across);
  }
  const int count = std::uniform_int_distribution<int>(0, 8)(random);
  for (int i = 0; i < count; ++i) {
    // Line ends are rarer, so that most lines run over an edge.
    std::size_t kind = std::uniform_int_distribution<std::size_t>(0, 7)(random);
    if ((kind == 3 || kind == 4) && random() % 3 != 0) kind = 0;
    const std::string& feature = features[kind];
    const std::int64_t at = pick() - static_cast<std::int64_t>(random() % feature.size());
    for (std::size_t k = 0; k < feature.size() && at >= 0 && at + static_cast<std::int64_t>(k) < size; ++k) {
      bytes[static_cast<std::size_t>(at) + k] = feature[k];
    }
  }
  return bytes;
}

// The reader's first match of text after the line's first skip characters.
LineMatch FindInFirstLine(const std::string& path, const std::string& text, std::int64_t skip) {
  rtl::FirstLineReader line(path);
  const LineMatch match = line.Find(text, skip + 1);
  line.Close();
  return match;
}

void ExpectSameMatch(const LineMatch& actual, const LineMatch& expected) {
  EXPECT_EQ(actual.position, expected.position);
  if (expected.Found()) {
    EXPECT_EQ(actual.fileOffset, expected.fileOffset);
  }
}

std::string ScanName(const ::testing::TestParamInfo<rtl::ByteScan>& info) {
  switch (info.param) {
    case rtl::ByteScan::Portable: return "Portable";
    case rtl::ByteScan::Sse2: return "Sse2";
    case rtl::ByteScan::Avx2: return "Avx2";
  }
  return "Unknown";
}

class FirstLineDifferential : public ::testing::TestWithParam<rtl::ByteScan> {
 protected:
  void SetUp() override {
    if (!rtl::ProcessorHas(GetParam())) GTEST_SKIP() << "the processor lacks this scan";
    before_ = rtl::UseByteScan(GetParam());
  }
  void TearDown() override { rtl::UseByteScan(before_); }

  rtl::ByteScan before_ = rtl::ActiveByteScan();
};

}  // namespace

TEST_P(FirstLineDifferential, AgreesWithTheByteAtATimeReading) {
  std::mt19937 random(1218u + static_cast<unsigned>(GetParam()));
  testing_support::ScratchDir dir;
  const std::string path = dir.PathOf("line.cfg");
  const std::string texts[] = {"NET DIR",
                               "\0"s,
                               "xN",
                               "T DIR\0\x01"s,
                               "x",
                               "\x1A"
                               "x",
                               "\r",
                               "DIR"};
  int namesAcrossAnEdge = 0;
  for (int round = 0; round < 150; ++round) {
    const std::string bytes = GeneratedFile(random);
    dir.Write("line.cfg", bytes);
    const ReferenceLine line = ReadReferenceLine(bytes);
    SCOPED_TRACE("round " + std::to_string(round) + ", line of " + std::to_string(line.characters.size()));

    for (const std::string& text : texts) {
      const std::int64_t skips[] = {0, kReadBlock - 5, std::uniform_int_distribution<std::int64_t>(0, 140000)(random)};
      for (const std::int64_t skip : skips) {
        SCOPED_TRACE(testing::PrintToString(text) + " after " + std::to_string(skip));
        const LineMatch expected = ReferenceFind(line, text, static_cast<std::size_t>(skip));
        ExpectSameMatch(FindInFirstLine(path, text, skip), expected);
        EXPECT_EQ(PosInFirstLine(path, text, skip), expected.Found() ? expected.position : skip);
      }
    }

    rtl::FirstLineReader reader(path);
    const EntryMatch entry = FindEntry(reader, "NET DIR", 3);
    reader.Close();
    const LineMatch name = ReferenceFind(line, "NET DIR", 0);
    if (name.Found() && name.fileOffset / kReadBlock != (name.fileOffset + 6) / kReadBlock) ++namesAcrossAnEdge;
    ExpectSameMatch(entry.name, name);
    const LineMatch valueEnd =
        name.Found() ? ReferenceFind(line, "\0"s, static_cast<std::size_t>(name.position - 1 + 7 + 3)) : LineMatch{};
    ExpectSameMatch(entry.valueEnd, valueEnd);
  }
  EXPECT_GT(namesAcrossAnEdge, 30) << "too few names across a buffer edge for the check to mean much";
}

INSTANTIATE_TEST_SUITE_P(ByteScans, FirstLineDifferential,
                         ::testing::Values(rtl::ByteScan::Portable, rtl::ByteScan::Sse2, rtl::ByteScan::Avx2),
                         ScanName);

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
      SCOPED_TRACE(ScanName(::testing::TestParamInfo<rtl::ByteScan>(kind, 0)) + ", " + scan.name);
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
