// Rewriting one value of the engine's binary configuration file in place of the old one.
#pragma once

#include <string>
#include <string_view>

#include "rtl/exact_path.h"
#include "rtl/held_folder.h"

namespace engine_config {

// Appended to the configuration file's path, it names the copy the patch writes beside it.
inline constexpr std::string_view kCopySuffix = ".new";

// Replaces the value that follows entryName in the first line of the file CfgFileName, which lies
// in folder, by newValue, through a ".new" copy that then takes the file's place in one step.
// Leaves the file as it was when the entry is not there or its value cannot be located exactly.
// Errors pass through.
void PatchCfgValue(const rtl::HeldFolder& folder, const rtl::ExactPath& CfgFileName, const std::string& entryName,
                   const std::string& newValue);

}  // namespace engine_config
