// Synthetic engine folders: stub engine files and a small binary configuration file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// A binary configuration file whose first line holds "NET DIR", its terminator and two more
// bytes, value, and a NUL, among other entries; a LF and a second line follow.
std::string MakeConfig(std::string_view netDirValue);

// before as a correct patch of its first "NET DIR" leaves it: the value, from three bytes after
// the name up to the NUL behind it, replaced by newValue.
std::string PatchedConfig(std::string_view before, std::string_view newValue);

// The "NET DIR" value of a file made by MakeConfig (or patched from one); empty when absent.
std::string NetDirValue(std::string_view config);

// Writes the nine engine files into folder (with trailing backslash), leaving out those named
// in missing; the configuration file gets MakeConfig(netDirValue).
void WriteEngineFiles(const std::string& folder, const std::vector<std::string>& missing = {},
                      std::string_view netDirValue = "C:\\OLDPLACE\\");
void WriteEngineFiles(const std::wstring& folder, const std::vector<std::string>& missing = {},
                      std::string_view netDirValue = "C:\\OLDPLACE\\");

}  // namespace testing_support
