// Registry look-ups for tests, on the plain Win32 calls.
#include "tests/support/registry_helpers.h"

#include <stdexcept>

#include "rtl/handles.h"

namespace testing_support {

std::optional<RegistryData> ReadRegistryValue(const std::string& key, const std::string& name, REGSAM view) {
  HKEY raw = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | view, &raw) != ERROR_SUCCESS) return std::nullopt;
  const rtl::RegKey opened(raw);
  RegistryData data;
  DWORD size = 0;
  if (::RegQueryValueExA(raw, name.c_str(), nullptr, &data.type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  data.bytes.resize(size);
  if (::RegQueryValueExA(raw, name.c_str(), nullptr, &data.type, reinterpret_cast<BYTE*>(data.bytes.data()), &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  data.bytes.resize(size);
  return data;
}

std::vector<std::string> RegistryValueNames(const std::string& key, REGSAM view) {
  HKEY raw = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | view, &raw) != ERROR_SUCCESS) return {};
  const rtl::RegKey opened(raw);
  std::vector<std::string> names;
  for (DWORD index = 0;; ++index) {
    char name[16384];
    DWORD length = sizeof name;
    if (::RegEnumValueA(raw, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  return names;
}

bool RegistryKeyExists(const std::string& key, REGSAM view) {
  HKEY raw = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | view, &raw) != ERROR_SUCCESS) return false;
  const rtl::RegKey opened(raw);
  return true;
}

void DeleteRegistryTree(const std::string& key, REGSAM view) {
  HKEY raw = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS | view, &raw) != ERROR_SUCCESS) return;
  {
    const rtl::RegKey opened(raw);
    char child[256];
    DWORD length = sizeof child;
    while (::RegEnumKeyExA(raw, 0, child, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
      DeleteRegistryTree(key + "\\" + child, view);
      length = sizeof child;
    }
  }
  ::RegDeleteKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), view, 0);
}

void CreateRegistryKey(const std::string& key, bool isVolatile, REGSAM view) {
  // Only the key itself is volatile: its parents are made as ordinary keys first.
  if (isVolatile) {
    const auto separator = key.find_last_of('\\');
    if (separator != std::string::npos) CreateRegistryKey(key.substr(0, separator), false, view);
  }
  HKEY raw = nullptr;
  const DWORD options = isVolatile ? REG_OPTION_VOLATILE : REG_OPTION_NON_VOLATILE;
  if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, options, KEY_ALL_ACCESS | view, nullptr, &raw,
                        nullptr) != ERROR_SUCCESS) {
    throw std::runtime_error("cannot create key " + key);
  }
  const rtl::RegKey created(raw);
}

void SetRegistryString(const std::string& key, const std::string& name, const std::string& value, REGSAM view) {
  HKEY raw = nullptr;
  if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &raw,
                        nullptr) != ERROR_SUCCESS) {
    throw std::runtime_error("cannot open key " + key);
  }
  const rtl::RegKey opened(raw);
  ::RegSetValueExA(raw, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
}

}  // namespace testing_support
