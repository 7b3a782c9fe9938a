// Reading and clearing the engine's keys in a chosen registry view, for checks after a run.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace testing_support {

inline constexpr char kVendorKey[] = "Software\\Borland";
inline constexpr char kEngineKey[] = "Software\\Borland\\Database Engine";

struct RegistryData {
  DWORD type = 0;
  std::string bytes;  // the raw data, terminator included
};

// view: KEY_WOW64_32KEY or KEY_WOW64_64KEY.
std::optional<RegistryData> ReadRegistryValue(const std::string& key, const std::string& name,
                                              REGSAM view = KEY_WOW64_32KEY);
// The names of all values of key, as enumerated; none when the key does not exist.
std::vector<std::string> RegistryValueNames(const std::string& key, REGSAM view = KEY_WOW64_32KEY);
bool RegistryKeyExists(const std::string& key, REGSAM view = KEY_WOW64_32KEY);
// Deletes key and everything below it under HKEY_LOCAL_MACHINE.
void DeleteRegistryTree(const std::string& key, REGSAM view = KEY_WOW64_32KEY);
// Creates key under HKEY_LOCAL_MACHINE; when volatile, only the key itself is (a key that
// must stay non-volatile under it then cannot be created).
void CreateRegistryKey(const std::string& key, bool isVolatile, REGSAM view = KEY_WOW64_32KEY);
void SetRegistryString(const std::string& key, const std::string& name, const std::string& value,
                       REGSAM view = KEY_WOW64_32KEY);

// Clears the engine's keys before and after a test.
class CleanEngineRegistry {
 public:
  CleanEngineRegistry() { DeleteRegistryTree(kVendorKey); }
  ~CleanEngineRegistry() { DeleteRegistryTree(kVendorKey); }
};

}  // namespace testing_support
