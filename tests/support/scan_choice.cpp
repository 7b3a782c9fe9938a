// The first-line scans' choice of a test program, in place of the program's own.
#include "tests/support/scan_choice.h"

namespace testing_support {
namespace {

rtl::ByteScan Widest(rtl::ByteScan upTo) {
  if (upTo == rtl::ByteScan::Avx2 && rtl::ProcessorHas(rtl::ByteScan::Avx2)) return rtl::ByteScan::Avx2;
  if (upTo != rtl::ByteScan::Portable && rtl::ProcessorHas(rtl::ByteScan::Sse2)) return rtl::ByteScan::Sse2;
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
