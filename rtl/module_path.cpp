// ModulePath and FileNamePart.
#include "rtl/module_path.h"

namespace rtl {

std::wstring ModulePath(HMODULE module) {
  // GetModuleFileNameW truncates silently when the buffer is short; grow it until the path fits.
  std::wstring path(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::wstring FileNamePart(const std::wstring& path) {
  const auto separator = path.find_last_of(L"\\/:");
  return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

}  // namespace rtl
