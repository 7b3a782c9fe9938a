// ModulePath and FileNamePart.
#include "rtl/module_path.h"

#include "rtl/wide_text.h"

namespace rtl {

std::wstring ModulePath(HMODULE module) {
  // GetModuleFileNameW truncates silently when the buffer is short.
  return ReadWideText([module](wchar_t* buffer, DWORD size) { return ::GetModuleFileNameW(module, buffer, size); });
}

std::wstring FileNamePart(const std::wstring& path) {
  const auto separator = path.find_last_of(L"\\/:");
  return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

}  // namespace rtl
