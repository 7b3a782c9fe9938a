// The message boxes the run ends with, and the text conversions that feed them.
#pragma once

#include <string>
#include <string_view>

namespace app {

enum class NoticeIcon { Warning, Information };

// A fixed text of the program, stored in the notices' code page.
std::wstring FixedText(std::string_view text);
// A text from the system, such as a path, in the system's ANSI code page.
std::wstring SystemText(std::string_view text);

// Shows a modal box with no owner, the program's caption, the text, an OK button and the icon;
// returns when the user closes it.
void ShowNotice(const std::wstring& text, NoticeIcon icon);

}  // namespace app
