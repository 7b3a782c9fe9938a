// Acting on a directory entry through a handle open on it, never through its name: another
// program may put a link or another file under a name at any moment, but not under a handle.
#pragma once

#include <windows.h>

#include <string>

namespace rtl {

// True when the system places the file open on entry at path itself (a full path). A link that
// resolves elsewhere, or a file that was moved away, is not at its own path.
bool IsAtItsOwnPath(HANDLE entry, const std::string& path) noexcept;

// Sets the entry's attributes (0 is taken as FILE_ATTRIBUTE_NORMAL); its times are kept.
bool SetAttributes(HANDLE entry, DWORD attributes) noexcept;

// The file is deleted when its last handle closes; the handle needs DELETE access.
bool MarkForDeletion(HANDLE entry) noexcept;

// Gives the open file the name target (a full path), replacing a file of that name in one step;
// the handle needs DELETE access. False, with the system's error code, when it did not happen.
bool RenameOver(HANDLE entry, const std::string& target) noexcept;

// Removes the entry at path (a full path) when it is a file or a link that the system shows
// under that very path; read-only, hidden and system entries too. A directory, an entry held
// open by others, and an entry that the system resolves to another place are left as they
// are: whoever then creates a file of that name exclusively finds it taken. Raises nothing.
void RemoveFileEntry(const std::string& path) noexcept;

}  // namespace rtl
