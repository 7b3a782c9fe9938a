// The engine files that must lie beside the program, in the order they are checked and named.
#pragma once

#include <array>
#include <string_view>

namespace app {

inline constexpr std::array<std::string_view, 9> RequiredFiles = {
    "Bantam.dll",  "Charset.cvb",  "IDAPI32.cfg", "IDAPI32.dll", "IDBat32.dll",
    "IDPdx32.dll", "IDR20009.dll", "IDSQL32.dll", "Other.btl",
};

// The configuration file is one of the required files, not a name of its own.
inline constexpr std::string_view ConfigFileEntry = RequiredFiles[2];

}  // namespace app
