// ChosenScans: the widest scan the processor has, on its own so that a program that measures or
// tests one scan can link its own choice in its place.
#include "rtl/byte_scan_detail.h"

namespace rtl {

const ByteScans& ChosenScans() noexcept {
  static const ByteScans& chosen = ScansOf(WidestScan(ProcessorHas));
  return chosen;
}

}  // namespace rtl
