// UTF-8 and code-page conversions through the Win32 calls.
#include "tests/support/text.h"

#include <windows.h>

namespace testing_support {

std::string ToCodePage(std::wstring_view text, unsigned codePage) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = ::WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(codePage, 0, text.data(), size, result.data(), length, nullptr, nullptr);
  return result;
}

std::wstring FromCodePage(std::string_view bytes, unsigned codePage) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int length = ::MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(codePage, 0, bytes.data(), size, result.data(), length);
  return result;
}

std::string ToUtf8(std::wstring_view text) {
  return ToCodePage(text, CP_UTF8);
}

std::wstring FromUtf8(std::string_view text) {
  return FromCodePage(text, CP_UTF8);
}

std::string ToAnsi(std::wstring_view text) {
  return ToCodePage(text, CP_ACP);
}

std::wstring FromAnsi(std::string_view bytes) {
  return FromCodePage(bytes, CP_ACP);
}

std::string CodePageToUtf8(std::string_view bytes, unsigned codePage) {
  return ToUtf8(FromCodePage(bytes, codePage));
}

}  // namespace testing_support
