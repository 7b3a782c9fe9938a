// Text conversions for tests: UTF-8 for comparisons and output, the ANSI code page for paths.
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

std::string ToCodePage(std::wstring_view text, unsigned codePage);
std::wstring FromCodePage(std::string_view bytes, unsigned codePage);
std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view text);
// With the system's substitutions where a character has no ANSI form.
std::string ToAnsi(std::wstring_view text);
std::wstring FromAnsi(std::string_view bytes);
// Bytes in the given code page to UTF-8.
std::string CodePageToUtf8(std::string_view bytes, unsigned codePage);

}  // namespace testing_support
