// ProgramFolderOf: a program's path in UTF-16, and its folder's exact ANSI spelling.
#include "engine_config/engine_folder.h"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "engine_config/cfg_patch.h"
#include "engine_config/engine_files.h"
#include "rtl/text_codec.h"

namespace engine_config {

namespace {

// The ANSI form of text, only when it converts there and back unchanged.
std::optional<std::string> ExactAnsi(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int wideLength = static_cast<int>(text.size());
  // UTF-8 as the ANSI code page takes neither flag nor default-character report.
  const bool utf8 = ::GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* const usedDefaultReport = utf8 ? nullptr : &usedDefault;
  const int length = ::WideCharToMultiByte(CP_ACP, flags, text.data(), wideLength, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::nullopt;
  std::string ansi(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_ACP, flags, text.data(), wideLength, ansi.data(), length, nullptr, usedDefaultReport);
  if (usedDefault || rtl::Decode(ansi, CP_ACP) != text) return std::nullopt;
  return ansi;
}

// The same path without a \\?\ prefix, which names the same file: the engine's ANSI calls take no such prefix.
std::wstring WithoutLongPathPrefix(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

// The longest name the run gives a path in the folder: a required file's, or the copy of the
// configuration file that the patch writes beside it.
constexpr std::size_t LongestNameUsed() {
  std::size_t longest = ConfigFileEntry.size() + kCopySuffix.size();
  for (const std::string_view name : RequiredFiles) longest = std::max(longest, name.size());
  return longest;
}

bool IsDriveLetter(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

}  // namespace

bool IsFullPath(const std::wstring& path) {
  if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == L':' && path[2] == L'\\') return true;
  if (path.rfind(L"\\\\", 0) != 0) return false;
  const std::size_t serverEnd = path.find(L'\\', 2);
  if (serverEnd == std::wstring::npos || serverEnd == 2) return false;
  const std::wstring server = path.substr(2, serverEnd - 2);
  if (server == L"." || server == L"?") return false;
  const std::size_t shareEnd = path.find(L'\\', serverEnd + 1);
  return shareEnd != std::wstring::npos && shareEnd > serverEnd + 1;
}

std::wstring FolderOf(const std::wstring& modulePath) {
  const auto separator = modulePath.find_last_of(L"\\:");
  return separator == std::wstring::npos ? std::wstring() : modulePath.substr(0, separator + 1);
}

ProgramFolder ProgramFolderOf(const std::wstring& modulePath) {
  const std::wstring path = WithoutLongPathPrefix(modulePath);
  ProgramFolder folder;
  folder.trueFolder = FolderOf(path);
  if (!IsFullPath(path)) {
    // Taken from the working directory, the folder would be another than the program's own.
    folder.problem = FolderProblem::NotFullPath;
    return folder;
  }
  const std::optional<std::string> ansiPath = ExactAnsi(path);
  const std::optional<std::string> ansiFolder = ExactAnsi(folder.trueFolder);
  if (!ansiPath || !ansiFolder) {
    folder.problem = FolderProblem::NoAnsiSpelling;
  } else if (std::max(ansiPath->size(), ansiFolder->size() + LongestNameUsed()) + 1 > MAX_PATH) {
    // The engine reads its folder through ANSI calls, which stop at MAX_PATH, and so do the
    // program's own: every path the run uses must fit, however short the program's name.
    folder.problem = FolderProblem::PathTooLong;
  } else {
    // Proven to convert there and back unchanged, the spelling is made into a path once, here.
    folder.exactFolder = rtl::ExactPath(*ansiFolder);
  }
  return folder;
}

}  // namespace engine_config
