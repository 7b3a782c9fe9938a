// TRegistry on RegCreateKeyExA and RegSetValueExA.
#include "rtl/registry.h"

#include "rtl/errors.h"
#include "rtl/format.h"
#include "rtl/messages.h"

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

}  // namespace rtl
