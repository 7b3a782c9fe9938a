// ChosenScans: the widest scan the processor has, on its own so that a program that measures or
// tests one scan can link its own choice in its place.
#include "rtl/byte_scan_detail.h"

namespace rtl {

const ByteScans& ChosenScans() noexcept {
  static const ByteScans& chosen = ScansOf(ProcessorHas(ByteScan::Avx2)   ? ByteScan::Avx2
                                           : ProcessorHas(ByteScan::Sse2) ? ByteScan::Sse2
                                                                          : ByteScan::Portable);
  return chosen;
}

}  // namespace rtl
