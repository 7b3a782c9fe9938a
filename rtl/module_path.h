// The full UTF-16 path of a loaded module, however long.
#pragma once

#include <windows.h>

#include <string>

namespace rtl {

// The path of module (the program's own file for nullptr), as the system gave it; empty when
// the system gives none.
std::wstring ModulePath(HMODULE module);

// The last part of path, after its last "\", "/" or ":"; split in UTF-16, where no letter's
// second byte can pass for a separator as in a double-byte ANSI code page.
std::wstring FileNamePart(const std::wstring& path);

}  // namespace rtl
