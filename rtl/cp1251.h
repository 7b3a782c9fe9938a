// Windows-1251 texts written in the source as UTF-8 and turned into their single bytes when the
// program is compiled: the source reads as the user will, and a letter that the code page lacks
// (or a slip in the UTF-8) stops the build instead of showing up in a box.
#pragma once

#include <cstddef>
#include <string_view>

namespace rtl {

namespace cp1251 {

// The code points of bytes 0x80 to 0xBF; 0x98 has none. 0xC0 to 0xFF are U+0410 to U+044F in
// order, and 0x00 to 0x7F are ASCII.
inline constexpr char16_t kUpperHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  //
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  //
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  //
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  //
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  //
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  //
};

// Reached only by a text that is not valid, which is then no constant: the build stops here.
inline void NotInWindows1251() {}

consteval char ByteOf(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<char>(codePoint);
  if (codePoint >= 0x0410 && codePoint <= 0x044F) return static_cast<char>(0xC0 + (codePoint - 0x0410));
  for (int i = 0; i < 64; ++i) {
    if (kUpperHalf[i] != 0 && kUpperHalf[i] == codePoint) return static_cast<char>(0x80 + i);
  }
  NotInWindows1251();
  return '?';
}

}  // namespace cp1251

template <std::size_t N>
class Windows1251 {
 public:
  consteval Windows1251(const char8_t (&utf8)[N]) {  // NOLINT: converts from its literal on purpose
    for (std::size_t at = 0; at + 1 < N;) {
      const auto lead = static_cast<unsigned char>(utf8[at]);
      const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
      if (at + length >= N) cp1251::NotInWindows1251();
      char32_t codePoint = length == 1 ? lead : lead & (0x3F >> (length - 1));
      for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(utf8[at + i]);
        if ((next >> 6) != 0x2) cp1251::NotInWindows1251();
        codePoint = (codePoint << 6) | (next & 0x3F);
      }
      bytes_[size_++] = cp1251::ByteOf(codePoint);
      at += length;
    }
  }

  constexpr std::string_view View() const { return {bytes_, size_}; }
  constexpr operator std::string_view() const { return View(); }  // NOLINT: a text wherever one is taken

 private:
  char bytes_[N] = {};  // never more bytes than the UTF-8 has
  std::size_t size_ = 0;
};

template <std::size_t N>
Windows1251(const char8_t (&)[N]) -> Windows1251<N>;

}  // namespace rtl
