// The first-line scans' choice of a test program, in place of the program's own.
#include "tests/support/scan_choice.h"

namespace testing_support {
namespace {

// The widest kind a test allows, the kinds being declared from the narrowest up: the chosen one
// is the widest the program itself would take among those no wider.
rtl::ByteScan allowed = rtl::ByteScan::Avx2;

bool AllowedAndPresent(rtl::ByteScan kind) noexcept {
  return kind <= allowed && rtl::ProcessorHas(kind);
}

rtl::ByteScan Widest(rtl::ByteScan upTo) {
  allowed = upTo;
  return rtl::WidestScan(AllowedAndPresent);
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
