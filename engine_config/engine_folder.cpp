// ProgramFolderOf: a program's path in UTF-16, and its folder's exact ANSI spelling.
#include "engine_config/engine_folder.h"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "engine_config/cfg_patch.h"
#include "engine_config/engine_files.h"

namespace engine_config {

namespace {

// The longest name the run gives a path in the folder: a required file's, or the copy of the
// configuration file that the patch writes beside it.
constexpr std::size_t LongestNameUsed() {
  std::size_t longest = ConfigFileEntry.size() + kCopySuffix.size();
  for (const std::string_view name : RequiredFiles) longest = std::max(longest, name.size());
  return longest;
}

}  // namespace

std::wstring FolderOf(const std::wstring& modulePath) {
  const auto separator = modulePath.find_last_of(L"\\:");
  return separator == std::wstring::npos ? std::wstring() : modulePath.substr(0, separator + 1);
}

ProgramFolder ProgramFolderOf(const std::wstring& modulePath) {
  const std::wstring path = rtl::WithoutLongPathPrefix(modulePath);
  ProgramFolder folder;
  folder.trueFolder = FolderOf(path);
  if (!rtl::IsFullPath(path)) {
    // Taken from the working directory, the folder would be another than the program's own.
    folder.problem = FolderProblem::NotFullPath;
    return folder;
  }
  const std::optional<rtl::ExactPath> program = rtl::ExactPathOf(path);
  std::optional<rtl::ExactPath> exactFolder = rtl::ExactPathOf(folder.trueFolder);
  if (!program || !exactFolder) {
    folder.problem = FolderProblem::NoAnsiSpelling;
  } else if (std::max(program->Ansi().size(), exactFolder->Ansi().size() + LongestNameUsed()) + 1 > MAX_PATH) {
    // The engine reads its folder through ANSI calls, which stop at MAX_PATH, and so do the
    // program's own: every path the run uses must fit, however short the program's name.
    folder.problem = FolderProblem::PathTooLong;
  } else {
    folder.exactFolder = std::move(exactFolder);
  }
  return folder;
}

}  // namespace engine_config
