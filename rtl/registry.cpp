// TRegistry on RegCreateKeyExA and RegSetValueExA; ReadStringValue on RegQueryValueExW.
#include "rtl/registry.h"

#include <vector>

#include "rtl/errors.h"
#include "rtl/format.h"
#include "rtl/messages.h"
#include "rtl/text_codec.h"

namespace rtl {

bool TRegistry::OpenKey(const std::string& path) {
  // Closing before the attempt means that a failed open leaves no key current, so a later write
  // cannot land in the previous one.
  CloseKey();
  HKEY key = nullptr;
  if (::RegCreateKeyExA(root_, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access_, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  current_.Reset(key);
  return true;
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  const auto* data = reinterpret_cast<const BYTE*>(value.c_str());
  // The size counts the NUL that c_str() supplies, as REG_SZ data must: "abc" is stored as 4
  // bytes.
  const auto size = static_cast<DWORD>(value.size() + 1);
  if (::RegSetValueExA(current_.Get(), name.c_str(), 0, REG_SZ, data, size) != ERROR_SUCCESS) {
    Raise<ERegistryException>(Format(messages::kCannotSetData, name.c_str()));
  }
}

std::optional<std::wstring> ReadStringValue(HKEY root, const std::string& key, const std::string& name, REGSAM view) {
  HKEY opened = nullptr;
  if (::RegOpenKeyExW(root, Decode(key, CP_ACP).c_str(), 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  const RegKey open(opened);
  const std::wstring valueName = Decode(name, CP_ACP);
  // The value may change between the two calls: read until one fits.
  std::vector<BYTE> data(256);
  for (;;) {
    DWORD type = 0;
    auto size = static_cast<DWORD>(data.size());
    const LSTATUS status = ::RegQueryValueExW(open.Get(), valueName.c_str(), nullptr, &type, data.data(), &size);
    if (status == ERROR_MORE_DATA) {
      data.resize(size + sizeof(wchar_t));
      continue;
    }
    if (status != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
    std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
    // The stored terminator, when there is one, is not part of the text.
    if (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
  }
}

}  // namespace rtl
