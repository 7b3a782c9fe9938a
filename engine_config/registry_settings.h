// The engine's registration and settings under HKEY_LOCAL_MACHINE.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "engine_config/engine_paths.h"

namespace engine_config {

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

// The data a value gets in the run with these paths.
std::string ValueData(const RegistryValue& value, const EnginePaths& paths);

// Writes every group whose key opens; none when the engine's key does not open. Tells whether
// every key opened. ERegistryException passes through when a value cannot be written.
bool ApplyRegistrySettings(const EnginePaths& paths);

}  // namespace engine_config
