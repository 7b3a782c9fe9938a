// FindFrameRecord: the call-frame records read as the compiler writes them (length, then the
// distance back to the record's common part, then the code range in that part's encoding).
#include "rtl/frame_records.h"

#include <cstring>

namespace rtl {
namespace {

// The encodings of a pointer in a record: its form in the low four bits, what it is counted from
// in the next three. The 2- and 8-byte forms, which no 32-bit code range takes, are not read.
constexpr unsigned kAbsolute = 0x00, kUleb128 = 0x01, kUdata4 = 0x03, kSleb128 = 0x09, kSdata4 = 0x0B;
constexpr unsigned kFormBits = 0x0F, kBaseBits = 0x70, kFromHere = 0x10;
constexpr unsigned kOmitted = 0xFF;

struct Reader {
  const unsigned char* at;
  bool failed = false;

  std::uint32_t Word() {
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
  }
  std::uintptr_t Leb128(bool isSigned) {
    std::uintptr_t value = 0;
    unsigned shift = 0;
    unsigned char byte;
    do {
      byte = *at++;
      if (shift < 32) value |= static_cast<std::uintptr_t>(byte & 0x7F) << shift;
      shift += 7;
    } while (byte & 0x80);
    if (isSigned && shift < 32 && (byte & 0x40)) value |= ~static_cast<std::uintptr_t>(0) << shift;
    return value;
  }
  // A pointer in the given encoding. Only counting from the pointer's own place needs no base
  // that the image would have to tell, and it is the one the compiler uses for code here.
  std::uintptr_t Pointer(unsigned encoding) {
    const unsigned char* const place = at;
    std::uintptr_t value = 0;
    switch (encoding & kFormBits) {
      case kAbsolute:
      case kUdata4:
      case kSdata4: value = Word(); break;
      case kUleb128: value = Leb128(false); break;
      case kSleb128: value = Leb128(true); break;
      default: failed = true; return 0;
    }
    const unsigned base = encoding & kBaseBits;
    if (base == kFromHere) {
      if (value != 0) value += reinterpret_cast<std::uintptr_t>(place);
    } else if (base != 0) {
      failed = true;
    }
    return value;
  }
};

// The encoding of the code range in the records that share the common part at cie, or kOmitted
// where the part cannot be read.
unsigned RangeEncodingOf(const unsigned char* cie) {
  Reader read{cie + 8};  // past its length and its zero mark
  const unsigned version = *read.at++;
  const char* const augmentation = reinterpret_cast<const char*>(read.at);
  read.at += std::strlen(augmentation) + 1;
  read.Leb128(false);  // code alignment
  read.Leb128(true);   // data alignment
  if (version == 1) {
    ++read.at;  // return address column
  } else {
    read.Leb128(false);
  }
  if (augmentation[0] != 'z') return augmentation[0] == '\0' ? kAbsolute : kOmitted;
  read.Leb128(false);  // augmentation length
  for (const char* letter = augmentation + 1; *letter != '\0'; ++letter) {
    switch (*letter) {
      case 'R': return *read.at;
      case 'L': ++read.at; break;
      case 'P': {
        const unsigned personality = *read.at++;
        read.Pointer(personality & ~0x80u);  // where the handler's address is kept
        if (read.failed) return kOmitted;
        break;
      }
      case 'S':
      case 'B': break;
      default: return kOmitted;
    }
  }
  return kAbsolute;
}

}  // namespace

FrameRecord FindFrameRecord(const void* records, std::uintptr_t pc) noexcept {
  if (records == nullptr) return {};
  for (auto record = static_cast<const unsigned char*>(records);;) {
    Reader read{record};
    const std::uint32_t length = read.Word();
    // 0 ends the records; all ones would announce a 64-bit length, which a 32-bit image has not.
    if (length == 0 || length == 0xFFFFFFFF) return {};
    const std::uint32_t back = read.Word();
    if (back != 0) {
      const unsigned encoding = RangeEncodingOf(record + 4 - back);
      if (encoding == kOmitted) return {};
      const std::uintptr_t start = read.Pointer(encoding);
      const std::uintptr_t size = read.Pointer(encoding & kFormBits);
      if (read.failed) return {};
      if (start != 0 && pc - start < size) return {record, start};
    }
    record += sizeof length + length;
  }
}

}  // namespace rtl
