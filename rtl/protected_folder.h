// Making a folder, with its parents, that only administrators and SYSTEM may change, and telling
// whether a folder that was there before lets anybody else write to it. Whoever may write the
// engine's folder may replace the DLLs that every application of the engine loads.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "rtl/exact_path.h"

namespace rtl {

// The descriptor each folder made here gets, as Program Files has it: SYSTEM and Administrators
// full control, Users read and run, for the folder and everything made in it, and none of the
// entries of the folder above it.
inline constexpr wchar_t kProtectedFolderSddl[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

struct FoldersMade {
  bool ok = false;
  bool madeTarget = false;  // the folder itself was made now, not found
  DWORD error = 0;          // the system's error code when not ok
};

// Makes folder (a folder's path) and each of its missing parents, each with kProtectedFolderSddl.
// A folder that exists keeps its own descriptor.
FoldersMade MakeProtectedFolders(const ExactPath& folder) noexcept;

// The accounts, by name or by SID where a name is not found, other than SYSTEM, Administrators,
// the system's installer and the account running this, that the folder's access list lets
// write, add or delete entries in it or in what is made in it, or change its rights; all the
// world when it has no list at all. Empty when none, or when the list cannot be read; folder
// must be open with READ_CONTROL.
std::vector<std::wstring> OthersWhoMayWrite(HANDLE folder);

}  // namespace rtl
