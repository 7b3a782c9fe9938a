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
#include "rtl/handles.h"
#include "tests/support/first_line_position.h"
#include "tests/support/scan_choice.h"
#include "tests/support/scratch_dir.h"

using engine_config::EntryMatch;
using engine_config::FindEntry;
using rtl::LineMatch;
using testing_support::PosInFirstLine;

using namespace std::string_literals;

namespace {

constexpr std::int64_t kReadBlock = 64 * 1024;  // the reader's block here, whose edges are tested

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

// The reader's first match of text after the line's first skip characters, read through file
// from its start. One open a round serves every search: the opens, not the searches, are what
// cost under Wine.
LineMatch FindInFirstLine(HANDLE file, const std::string& text, std::int64_t skip) {
  ::SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  rtl::FirstLineReader line(file, kReadBlock);
  return line.Find(text, skip + 1);
}

void ExpectSameMatch(const LineMatch& actual, const LineMatch& expected) {
  EXPECT_EQ(actual.position, expected.position);
  if (expected.Found()) {
    EXPECT_EQ(actual.fileOffset, expected.fileOffset);
  }
}

// Each scan a test of its own, so that CTest runs them side by side.
class FirstLineDifferential : public ::testing::Test {
 protected:
  void AgreesWithTheByteAtATimeReading(rtl::ByteScan scan);
};

}  // namespace

void FirstLineDifferential::AgreesWithTheByteAtATimeReading(rtl::ByteScan scan) {
  if (!rtl::ProcessorHas(scan)) GTEST_SKIP() << "the processor lacks this scan";
  const testing_support::UsingScan using_(scan);
  std::mt19937 random(1218u + static_cast<unsigned>(scan));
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

    const rtl::FileHandle file(
        ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    for (const std::string& text : texts) {
      const std::int64_t skips[] = {0, kReadBlock - 5, std::uniform_int_distribution<std::int64_t>(0, 140000)(random)};
      for (const std::int64_t skip : skips) {
        SCOPED_TRACE(testing::PrintToString(text) + " after " + std::to_string(skip));
        const LineMatch expected = ReferenceFind(line, text, static_cast<std::size_t>(skip));
        ExpectSameMatch(FindInFirstLine(file.Get(), text, skip), expected);
      }
      // The search by file name, as the program makes it, once a text.
      const std::int64_t skip = skips[round % 3];
      const LineMatch expected = ReferenceFind(line, text, static_cast<std::size_t>(skip));
      EXPECT_EQ(PosInFirstLine(path, text, skip), expected.Found() ? expected.position : skip);
    }

    ::SetFilePointer(file.Get(), 0, nullptr, FILE_BEGIN);
    rtl::FirstLineReader reader(file.Get(), kReadBlock);
    const EntryMatch entry = FindEntry(reader, "NET DIR", 3);
    const LineMatch name = ReferenceFind(line, "NET DIR", 0);
    if (name.Found() && name.fileOffset / kReadBlock != (name.fileOffset + 6) / kReadBlock) ++namesAcrossAnEdge;
    ExpectSameMatch(entry.name, name);
    const LineMatch valueEnd =
        name.Found() ? ReferenceFind(line, "\0"s, static_cast<std::size_t>(name.position - 1 + 7 + 3)) : LineMatch{};
    ExpectSameMatch(entry.valueEnd, valueEnd);
    if (HasFailure()) {
      // One disagreement floods a run of 150 rounds: stop at the first, and keep its file.
      const std::string kept =
          testing_support::OwnFolder() + "first_line_disagreement_" + testing_support::NameOf(scan) + ".cfg";
      testing_support::WriteFileBytes(kept, bytes);
      FAIL() << "stopped at the first round that disagrees; its file of " << bytes.size() << " bytes is kept as "
             << kept;
    }
  }
  EXPECT_GT(namesAcrossAnEdge, 30) << "too few names across a buffer edge for the check to mean much";
}

TEST_F(FirstLineDifferential, PortableScanAgreesWithTheByteAtATimeReading) {
  AgreesWithTheByteAtATimeReading(rtl::ByteScan::Portable);
}

TEST_F(FirstLineDifferential, Sse2ScanAgreesWithTheByteAtATimeReading) {
  AgreesWithTheByteAtATimeReading(rtl::ByteScan::Sse2);
}

TEST_F(FirstLineDifferential, Ssse3ScanAgreesWithTheByteAtATimeReading) {
  AgreesWithTheByteAtATimeReading(rtl::ByteScan::Ssse3);
}

TEST_F(FirstLineDifferential, Avx2ScanAgreesWithTheByteAtATimeReading) {
  AgreesWithTheByteAtATimeReading(rtl::ByteScan::Avx2);
}
