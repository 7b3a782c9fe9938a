// TRegistry: one open key at a time under a root key, string values, ERegistryException on a
// failed write; and reading a string value back as the system holds it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "rtl/handles.h"

namespace rtl {

class TRegistry {
 public:
  explicit TRegistry(REGSAM access) : access_(access) {}

  void SetRootKey(HKEY root) { root_ = root; }

  // Opens path below the root key, creating it and its missing parents as non-volatile keys; a
  // key that exists opens as it is. Any key still open is closed first. Tells whether it opened.
  bool OpenKey(const std::string& path);

  // Writes a REG_SZ value: its characters and one NUL. Raises ERegistryException on failure.
  void WriteString(const std::string& name, const std::string& value);

  // Closes the open key without forcing it to disk; the destructor does the same.
  void CloseKey() { current_.Reset(); }

 private:
  HKEY root_ = HKEY_CURRENT_USER;
  REGSAM access_;
  RegKey current_;
};

// The REG_SZ value name of key below root in the view that access names (KEY_WOW64_32KEY, say),
// read through the wide call, so that no console or ANSI code page stands between it and the
// caller; none when the key or the value is missing or the value is no string.
std::optional<std::wstring> ReadStringValue(HKEY root, const std::string& key, const std::string& name, REGSAM view);

}  // namespace rtl
