// Which scan the first-line searches of a test program use: the widest the processor has, unless
// a test, or the bench's probe, asks for another. The program's own choice is replaced at link
// time by tests/support/scan_choice.cpp, which each program that uses this names among its
// sources.
#pragma once

#include "rtl/byte_scan_detail.h"

namespace testing_support {

constexpr const char* NameOf(rtl::ByteScan scan) {
  switch (scan) {
    case rtl::ByteScan::Portable: return "Portable";
    case rtl::ByteScan::Sse2: return "Sse2";
    case rtl::ByteScan::Ssse3: return "Ssse3";
    case rtl::ByteScan::Avx2: return "Avx2";
  }
  return "Unknown";
}

// While it lives, the searches use scan, or the widest below it that the processor has.
class UsingScan {
 public:
  explicit UsingScan(rtl::ByteScan scan);
  ~UsingScan();
  UsingScan(const UsingScan&) = delete;
  UsingScan& operator=(const UsingScan&) = delete;

 private:
  rtl::ByteScan before_;
};

}  // namespace testing_support
