// Single-byte to UTF-16 conversion through MultiByteToWideChar.
#include "rtl/text_codec.h"

#include <windows.h>

namespace rtl {

std::wstring Decode(std::string_view bytes, unsigned codePage) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int length = ::MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  if (length > 0) ::MultiByteToWideChar(codePage, 0, bytes.data(), size, result.data(), length);
  return result;
}

}  // namespace rtl
