// The message boxes the run ends with, and the text conversions that feed them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace app {

enum class NoticeIcon { Warning, Information };

// The ID of the Application event that stands in for each notice where nobody can see its box,
// one an outcome, so that a deployment tool tells them apart without reading the text (the error
// report's is rtl::kErrorReportEventId).
enum class NoticeEvent : unsigned long {
  Done = 1,
  RegistryNotWritten = 2,
  FilesMissing = 3,
  FolderWithoutAnsiSpelling = 4,
  FolderPathTooLong = 5,
  FolderNotFullPath = 6,
};

// A fixed text of the program, stored in the notices' code page.
std::wstring FixedText(std::string_view text);
// A text from the system, such as a path, in the system's ANSI code page.
std::wstring SystemText(std::string_view text);

// The longest line of a path in our own notices, in characters. A path has no spaces to wrap at,
// so a long one would make the box wider than the screen; even in letters of 11 pixels, the
// widest of the usual box fonts, a line of this many and the icon fit 1024 pixels.
inline constexpr std::size_t kPathLineChars = 64;

// path as our own notices show it: in lines of at most kPathLineChars characters, each ending
// after the last separator that falls within it, or where the line is full when none does. Only
// the shown copy is broken; the registry and the configuration file get the path itself.
std::wstring PathInLines(std::wstring_view path);

// Shows a modal box with no owner, the program's caption, the text, an OK button and the icon;
// returns when the user closes it. Where nobody can see it, writes the event instead.
void ShowNotice(const std::wstring& text, NoticeIcon icon, NoticeEvent event);

}  // namespace app
