// FindProgramFolder: the module path in UTF-16, and its exact ANSI spelling.
#include "app/program_folder.h"

#include <windows.h>

#include <optional>

#include "rtl/text_codec.h"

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

// GetModuleFileNameW truncates silently when the buffer is short; grow it until the path fits.
std::wstring ModulePath() {
  std::wstring path(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

template <class Char>
std::basic_string<Char> FolderPart(const std::basic_string<Char>& modulePath, const Char* separators) {
  const auto separator = modulePath.find_last_of(separators);
  return separator == std::basic_string<Char>::npos ? std::basic_string<Char>() : modulePath.substr(0, separator + 1);
}

}  // namespace

std::string FolderOf(const std::string& modulePath) {
  return FolderPart(modulePath, "\\:");
}

std::wstring FolderOf(const std::wstring& modulePath) {
  return FolderPart(modulePath, L"\\:");
}

ProgramFolder ProgramFolderOf(const std::wstring& modulePath) {
  ProgramFolder folder;
  folder.trueFolder = FolderOf(modulePath);
  const std::optional<std::string> ansiPath = ExactAnsi(modulePath);
  if (!ansiPath) {
    folder.problem = FolderProblem::NoAnsiSpelling;
  } else if (ansiPath->size() + 1 > MAX_PATH) {
    // The engine reads its folder through ANSI calls, which stop at MAX_PATH.
    folder.problem = FolderProblem::PathTooLong;
  } else {
    folder.AppDir = FolderOf(*ansiPath);
  }
  return folder;
}

ProgramFolder FindProgramFolder() {
  return ProgramFolderOf(ModulePath());
}
