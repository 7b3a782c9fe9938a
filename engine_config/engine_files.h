// The files of a reduced engine: the nine that must lie in its folder, in the order they are
// checked and named, and the setup program that is deployed beside them.
#pragma once

#include <array>
#include <string_view>

namespace engine_config {

inline constexpr std::array<std::string_view, 9> RequiredFiles = {
    "Bantam.dll",  "Charset.cvb",  "IDAPI32.cfg", "IDAPI32.dll", "IDBat32.dll",
    "IDPdx32.dll", "IDR20009.dll", "IDSQL32.dll", "Other.btl",
};

// The configuration file is one of the required files, not a name of its own.
inline constexpr std::string_view ConfigFileEntry = RequiredFiles[2];

// The program that makes a folder the engine's home, run from that folder.
inline constexpr std::string_view kSetupProgram = "engine_setup.exe";

// What a deployment puts into the engine's folder: the nine files and the setup program.
inline constexpr std::array<std::string_view, RequiredFiles.size() + 1> DeployedFiles = [] {
  std::array<std::string_view, RequiredFiles.size() + 1> files{};
  for (std::size_t i = 0; i < RequiredFiles.size(); ++i) files[i] = RequiredFiles[i];
  files.back() = kSetupProgram;
  return files;
}();

}  // namespace engine_config
