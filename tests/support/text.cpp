// UTF-8 and code-page conversions, through the program's own codec.
#include "tests/support/text.h"

#include <windows.h>

#include "rtl/text_codec.h"

namespace testing_support {

std::string ToCodePage(std::wstring_view text, unsigned codePage) {
  return rtl::Encode(text, codePage);
}

std::wstring FromCodePage(std::string_view bytes, unsigned codePage) {
  return rtl::Decode(bytes, codePage);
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
