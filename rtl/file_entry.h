// Removing a directory entry itself, never a file that it links to.
#pragma once

#include <string>

namespace rtl {

// Removes the entry at path (a full path) when it is a file or a link that the system shows
// under that very path; read-only, hidden and system entries too. A directory, an entry held
// open by others, and an entry that the system resolves to another place are left as they
// are. Tells whether the name is free afterwards. Raises nothing.
bool RemoveFileEntry(const std::string& path) noexcept;

}  // namespace rtl
