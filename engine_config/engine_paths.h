// The two paths of this run that the engine is given: its folder and its configuration file.
#pragma once

#include <string>

namespace engine_config {

struct EnginePaths {
  std::string AppDir;       // the program's folder, with its trailing separator
  std::string CfgFileName;  // the configuration file in that folder
};

}  // namespace engine_config
