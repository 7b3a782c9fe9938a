// The engine's registration and settings under HKEY_LOCAL_MACHINE, and the final notice.
#pragma once

#include <span>
#include <string>
#include <string_view>

enum class ValueSource { Fixed, ConfigFile, ProgramFolder };

struct RegistryValue {
  std::string_view name;
  ValueSource source;
  std::string_view data;  // for Fixed values
};

struct RegistryGroup {
  std::string_view key;  // below HKEY_LOCAL_MACHINE
  std::span<const RegistryValue> values;
};

// The four keys and their values, in the order they are written; the first is the engine's own key.
std::span<const RegistryGroup> RegistryGroups();

// The data a value gets in this run.
std::string ValueData(const RegistryValue& value);

// Writes every group whose key opens, sets SetupFailed for each that does not (all of them when
// the engine's key does not open), and ends with the success or the warning notice.
// ERegistryException passes through when a value cannot be written.
void ApplyRegistrySettings();
