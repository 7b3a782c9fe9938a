// Where the unwinder finds a code address's call-frame record, among the records the compiler
// wrote for the image (.eh_frame): a walk from the first to the end marker.
#pragma once

#include <cstdint>

namespace rtl {

struct FrameRecord {
  const void* record = nullptr;  // the record (its length field), or none
  std::uintptr_t functionStart = 0;
};

// The record among records whose code range holds pc. A record set aside by the linker (its
// start left 0) holds nothing; a record in a form the walk cannot read ends it, as though pc
// had no record, so that the unwinder stops there instead of reading a wrong one.
FrameRecord FindFrameRecord(const void* records, std::uintptr_t pc) noexcept;

}  // namespace rtl
