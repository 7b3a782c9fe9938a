// The first-line scans' choice of a test program, in place of the program's own.
#include "tests/support/scan_choice.h"

namespace testing_support {
namespace {

// The kinds, from the widest down.
constexpr rtl::ByteScan kKinds[] = {rtl::ByteScan::Avx2, rtl::ByteScan::Ssse3, rtl::ByteScan::Sse2,
                                    rtl::ByteScan::Portable};

rtl::ByteScan Widest(rtl::ByteScan upTo) {
  bool below = false;
  for (const rtl::ByteScan kind : kKinds) {
    below = below || kind == upTo;
    if (below && rtl::ProcessorHas(kind)) return kind;
  }
  return rtl::ByteScan::Portable;
}

rtl::ByteScan& Chosen() {
  static rtl::ByteScan chosen = Widest(rtl::ByteScan::Avx2);
  return chosen;
}

}  // namespace

UsingScan::UsingScan(rtl::ByteScan scan) : before_(Chosen()) {
  Chosen() = Widest(scan);
}

UsingScan::~UsingScan() {
  Chosen() = before_;
}

}  // namespace testing_support

namespace rtl {

const ByteScans& ChosenScans() noexcept {
  return ScansOf(testing_support::Chosen());
}

}  // namespace rtl
