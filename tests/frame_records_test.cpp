// The call-frame record walk that the shipped program's unwinder uses, beside libgcc's own index
// of this test program's records, and on records built to show each way a record can be.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "rtl/frame_records.h"

extern "C" {
struct UnwindBases {
  void* textBase;
  void* dataBase;
  void* functionStart;
};
// libgcc's, linked into this program, which registered its records at start-up.
const void* _Unwind_Find_FDE(void* pc, UnwindBases* bases);
}

namespace {

struct Section {
  std::uintptr_t start = 0;
  std::size_t size = 0;
};

// The section of this program that holds the given address.
Section SectionHolding(std::uintptr_t address) {
  const auto image = reinterpret_cast<const unsigned char*>(::GetModuleHandleW(nullptr));
  const auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  const auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (unsigned n = 0; n < nt->FileHeader.NumberOfSections; ++n, ++section) {
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(image) + section->VirtualAddress;
    if (address - start < section->Misc.VirtualSize) return {start, section->Misc.VirtualSize};
  }
  return {};
}

// Every place the unwinder could ask about, a few thousand of them across the program's code,
// and the first, last and next byte of each function found: the walk finds what libgcc finds.
// libgcc's index starts where crtbegin.o registered it, after the start-up code's records, so
// that where it finds nothing the walk from the section's start may find one of those.
TEST(FrameRecords, FindWhatTheUnwindersOwnIndexFinds) {
  // The sections that hold this very function and its record.
  const auto self = reinterpret_cast<std::uintptr_t>(&SectionHolding);
  UnwindBases selfBases{};
  const void* selfRecord = _Unwind_Find_FDE(reinterpret_cast<void*>(self), &selfBases);
  ASSERT_NE(selfRecord, nullptr);
  const Section text = SectionHolding(self);
  const Section records = SectionHolding(reinterpret_cast<std::uintptr_t>(selfRecord));
  ASSERT_NE(text.size, 0u);
  ASSERT_NE(records.size, 0u);
  const auto walk = reinterpret_cast<const void*>(records.start);
  std::vector<std::uintptr_t> places;
  for (std::uintptr_t pc = text.start; pc < text.start + text.size; pc += text.size / 4099 + 1) places.push_back(pc);
  std::uintptr_t firstIndexed = UINTPTR_MAX;
  unsigned found = 0;
  for (std::size_t n = 0; n < places.size(); ++n) {
    const std::uintptr_t pc = places[n];
    UnwindBases bases{};
    const void* expected = _Unwind_Find_FDE(reinterpret_cast<void*>(pc), &bases);
    const rtl::FrameRecord record = rtl::FindFrameRecord(walk, pc);
    if (expected == nullptr) {
      if (record.record != nullptr) {
        EXPECT_LT(reinterpret_cast<std::uintptr_t>(record.record), firstIndexed) << std::hex << pc;
      }
      continue;
    }
    ++found;
    firstIndexed = std::min(firstIndexed, reinterpret_cast<std::uintptr_t>(expected));
    EXPECT_EQ(record.record, expected) << std::hex << pc;
    EXPECT_EQ(record.functionStart, reinterpret_cast<std::uintptr_t>(bases.functionStart)) << std::hex << pc;
    if (n < 4099 && record.record != nullptr) {
      places.push_back(record.functionStart);
      places.push_back(record.functionStart - 1);
    }
  }
  EXPECT_GT(found, 1000u);
}

// Records built as the compiler writes them, with a common part of the given augmentation.
class BuiltRecords {
 public:
  void Common(const std::vector<unsigned char>& augmentation) {
    common_ = bytes_.size();
    std::vector<unsigned char> body = {0, 0, 0, 0, 1};  // zero mark, version 1
    body.insert(body.end(), augmentation.begin(), augmentation.end());
    Record(body);
  }
  // A function's record, its start and size in the common part's encoding (absolute or counted
  // from the field's own place).
  void Function(std::uintptr_t start, std::uint32_t size, bool fromHere) {
    const std::size_t at = bytes_.size();
    std::vector<unsigned char> body(12, 0);
    const auto back = static_cast<std::uint32_t>(at + 4 - common_);
    std::memcpy(body.data(), &back, 4);
    std::memcpy(body.data() + 8, &size, 4);
    starts_.push_back({at + 8, start, fromHere});
    Record(body);
  }
  // The records, with every start put in place now that they stand where they will be read.
  const void* Finish() {
    bytes_.insert(bytes_.end(), 4, 0);
    for (const Start& s : starts_) {
      std::uintptr_t value = s.start;
      if (s.fromHere && value != 0) value -= reinterpret_cast<std::uintptr_t>(bytes_.data() + s.at);
      const auto word = static_cast<std::uint32_t>(value);
      std::memcpy(bytes_.data() + s.at, &word, 4);
    }
    return bytes_.data();
  }
  const void* At(std::size_t offset) const { return bytes_.data() + offset; }
  std::size_t Size() const { return bytes_.size(); }

 private:
  struct Start {
    std::size_t at;
    std::uintptr_t start;
    bool fromHere;
  };
  void Record(const std::vector<unsigned char>& body) {
    const auto length = static_cast<std::uint32_t>(body.size());
    const std::size_t at = bytes_.size();
    bytes_.resize(at + 4);
    std::memcpy(bytes_.data() + at, &length, 4);
    bytes_.insert(bytes_.end(), body.begin(), body.end());
  }
  std::vector<unsigned char> bytes_;
  std::vector<Start> starts_;
  std::size_t common_ = 0;
};

// "zPLR": a handler's address counted from its place (4 bytes), then the encodings.
const std::vector<unsigned char> kCompilersCommon = {'z', 'P',  'L', 'R', 0, 1, 0x7C, 8,
                                                     7,   0x9B, 0,   0,   0, 0, 0x1B, 0x1B};

TEST(FrameRecords, ReadEachEncodingTheCompilerWrites) {
  BuiltRecords records;
  records.Common(kCompilersCommon);
  const std::size_t first = records.Size();
  records.Function(0x401000, 0x20, true);
  const std::size_t second = records.Size();
  records.Function(0x401020, 0x10, true);
  records.Common({0, 1, 0x7C, 8});  // no augmentation: absolute starts
  const std::size_t third = records.Size();
  records.Function(0x402000, 0x08, false);
  const void* walk = records.Finish();
  struct Case {
    std::uintptr_t pc;
    const void* record;
    std::uintptr_t start;
  };
  const Case cases[] = {
      {0x400FFF, nullptr, 0},
      {0x401000, records.At(first), 0x401000},
      {0x40101F, records.At(first), 0x401000},
      {0x401020, records.At(second), 0x401020},
      {0x40102F, records.At(second), 0x401020},
      {0x401030, nullptr, 0},
      {0x402007, records.At(third), 0x402000},
      {0x402008, nullptr, 0},
  };
  for (const Case& c : cases) {
    const rtl::FrameRecord found = rtl::FindFrameRecord(walk, c.pc);
    EXPECT_EQ(found.record, c.record) << std::hex << c.pc;
    EXPECT_EQ(found.functionStart, c.start) << std::hex << c.pc;
  }
}

// A function that the linker set aside keeps its record with its start left 0: nothing is in it,
// not even the addresses just above 0 that its size would reach, and the walk goes on past it.
TEST(FrameRecords, PassOverARecordThatTheLinkerSetAside) {
  BuiltRecords records;
  records.Common(kCompilersCommon);
  records.Function(0, 0x1000, true);
  const std::size_t kept = records.Size();
  records.Function(0x10, 0x10, true);
  const void* walk = records.Finish();
  EXPECT_EQ(rtl::FindFrameRecord(walk, 0x8).record, nullptr);
  EXPECT_EQ(rtl::FindFrameRecord(walk, 0x18).record, records.At(kept));
}

// What the walk cannot read ends it with no record, so that the unwinder stops there rather than
// use a wrong one: an augmentation it does not know, a pointer counted from a base it is not told.
TEST(FrameRecords, StopAtWhatTheyCannotRead) {
  struct Case {
    const char* what;
    std::vector<unsigned char> common;
  };
  const Case cases[] = {
      {"an unknown augmentation", {'z', 'X', 'R', 0, 1, 0x7C, 8, 2, 0, 0x1B}},
      {"the old augmentation", {'e', 'h', 0, 1, 0x7C, 8}},
      {"starts counted from the code's base", {'z', 'R', 0, 1, 0x7C, 8, 1, 0x23}},
      {"starts in an unknown form", {'z', 'R', 0, 1, 0x7C, 8, 1, 0x0F}},
      {"starts in two bytes, which no 32-bit code range takes", {'z', 'R', 0, 1, 0x7C, 8, 1, 0x1A}},
  };
  for (const Case& c : cases) {
    BuiltRecords records;
    records.Common(c.common);
    records.Function(0x401000, 0x20, false);
    EXPECT_EQ(rtl::FindFrameRecord(records.Finish(), 0x401000).record, nullptr) << c.what;
  }
  EXPECT_EQ(rtl::FindFrameRecord(nullptr, 0x401000).record, nullptr) << "no records registered";
}

}  // namespace
