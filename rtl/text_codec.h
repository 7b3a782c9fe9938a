// Turns texts of a code page into UTF-16 for the wide Win32 calls and back, by an explicit code page.
#pragma once

#include <string>
#include <string_view>

namespace rtl {

// CP_ACP (0) decodes as the system's ANSI code page, where paths come from.
std::wstring Decode(std::string_view bytes, unsigned codePage);
// With the code page's default character for what it cannot hold; for texts that are only shown.
std::string Encode(std::wstring_view text, unsigned codePage);

}  // namespace rtl
