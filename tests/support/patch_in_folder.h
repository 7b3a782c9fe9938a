// The configuration-file patch as the run calls it: with the file's folder held for the call.
#pragma once

#include <string>

#include "engine_config/cfg_patch.h"
#include "rtl/held_folder.h"
#include "tests/support/exact_path.h"

namespace testing_support {

// The entry the patch tests look for, and the folder they point it at.
inline constexpr char kName[] = "NET DIR";
inline constexpr char kNewValue[] = "Z:\\engine\\";

inline void PatchCfgValue(const std::string& CfgFileName, const std::string& entryName, const std::string& newValue) {
  const rtl::HeldFolder folder(Exact(CfgFileName.substr(0, CfgFileName.find_last_of('\\') + 1)));
  engine_config::PatchCfgValue(folder, Exact(CfgFileName), entryName, newValue);
}

}  // namespace testing_support
