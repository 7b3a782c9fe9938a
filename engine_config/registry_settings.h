// The engine's registration and settings under HKEY_LOCAL_MACHINE.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine_config/engine_paths.h"

namespace engine_config {

// Writes every group whose key opens; none when the engine's key does not open. Tells whether
// every key opened. ERegistryException passes through when a value cannot be written.
bool ApplyRegistrySettings(const EnginePaths& paths);

// A value that tells a deployment whether a run set the engine up in its folder: DLLPATH, and in
// each other key the last value written there, which a key that could not be opened leaves out.
struct DetectionValue {
  std::string_view key;  // below HKEY_LOCAL_MACHINE
  std::string_view name;
  std::string data;  // as the run with these paths writes it
  bool isPath;       // compared as Windows compares paths: ordinal, without regard to case
};

// The detection values of a run with these paths, in the order they are written.
std::vector<DetectionValue> DetectionValues(const EnginePaths& paths);

// The first detection value that the registry does not hold as the run with these paths writes
// it, with what it holds instead (none when it is missing); none when all four hold.
struct DetectionMiss {
  DetectionValue value;
  std::optional<std::wstring> found;
};
std::optional<DetectionMiss> FindDetectionMiss(const EnginePaths& paths);

}  // namespace engine_config
