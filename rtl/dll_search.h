// Keeping a program's later DLL loads to the system folder.
#pragma once

namespace rtl {

// A program that runs elevated beside other people's files must load every DLL that is loaded
// later on (by the system, on its behalf) from the system folder only; where the system lacks
// SetDefaultDllDirectories, at least the working directory leaves the search.
void RestrictDllSearch() noexcept;

}  // namespace rtl
