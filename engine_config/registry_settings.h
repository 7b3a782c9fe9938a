// The engine's registration and settings under HKEY_LOCAL_MACHINE.
#pragma once

#include "engine_config/engine_paths.h"

namespace engine_config {

// Writes every group whose key opens; none when the engine's key does not open. Tells whether
// every key opened. ERegistryException passes through when a value cannot be written.
bool ApplyRegistrySettings(const EnginePaths& paths);

}  // namespace engine_config
