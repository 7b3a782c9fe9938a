// Conversions between a code page and UTF-16 through MultiByteToWideChar and WideCharToMultiByte.
#include "rtl/text_codec.h"

#include <windows.h>

namespace rtl {

std::wstring Decode(std::string_view bytes, unsigned codePage) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  // This first call only measures. The explicit size lets bytes lack a NUL and keeps one out of
  // the count; a failure gives 0 and so an empty result.
  const int length = ::MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  if (length > 0) ::MultiByteToWideChar(codePage, 0, bytes.data(), size, result.data(), length);
  return result;
}

std::string Encode(std::wstring_view text, unsigned codePage) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // Measured in bytes, which can outnumber the UTF-16 units: "é" is one unit but 2 bytes in UTF-8,
  // a code page that also requires both trailing arguments to be null.
  const int length = ::WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(length), '\0');
  if (length > 0) ::WideCharToMultiByte(codePage, 0, text.data(), size, result.data(), length, nullptr, nullptr);
  return result;
}

}  // namespace rtl
