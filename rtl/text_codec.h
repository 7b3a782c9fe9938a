// Turns single-byte texts into UTF-16 for the wide Win32 calls, by an explicit code page.
#pragma once

#include <string>
#include <string_view>

namespace rtl {

// CP_ACP (0) decodes as the system's ANSI code page, where paths come from.
std::wstring Decode(std::string_view bytes, unsigned codePage);

}  // namespace rtl
