// Whether a folder can be the engine's home, as the engine's ANSI calls will spell it, or why it
// cannot serve. The setup program asks it of its own folder, the deployer of its target before
// anything is written there: both come to the same verdict.
#pragma once

#include <optional>
#include <string>

#include "rtl/exact_path.h"

namespace engine_config {

enum class FolderProblem {
  None,
  NoAnsiSpelling,  // a character of the path has no exact form in the system's ANSI code page
  PathTooLong,     // a path the run uses in the folder, or the program's own, does not fit MAX_PATH with its terminator
  NotFullPath,     // the system gave no drive letter or share to the path (a program started by a relative path)
  BeyondSystemLimit,  // the folder's real path is longer than the file system can name (a deep host folder under Wine)
};

struct ProgramFolder {
  // as the ANSI calls spell it, with its trailing separator, and its literal wide form; none
  // when there is a problem
  std::optional<rtl::ExactPath> exactFolder;
  std::wstring trueFolder;  // the folder as the file system spells it, for the notices
  FolderProblem problem = FolderProblem::None;
};

// The folder part of a module path, up to and including its last "\" or ":". Split in UTF-16:
// in a double-byte ANSI code page a letter's second byte may be the backslash's.
std::wstring FolderOf(const std::wstring& modulePath);

// The folder of the program at modulePath (its UTF-16 path as the system gave it). Only a full
// path serves: a drive letter and a backslash, or a share's \\server\share\ (a \\?\ prefix is
// dropped). A path the ANSI code page cannot spell exactly is refused rather than spelt with
// look-alikes, which would name another folder.
ProgramFolder ProgramFolderOf(const std::wstring& modulePath);

}  // namespace engine_config
