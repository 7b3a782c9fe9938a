// The run from start to the final notice: find the folder, check the files, patch, register.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/program_folder.h"
#include "engine_config/engine_paths.h"

namespace app {

// The notice for a folder the engine cannot use, naming it as the file system spells it.
std::wstring FolderNoticeText(const ProgramFolder& folder);

// The required files that are not in AppDir, in the order of the table.
std::vector<std::string_view> CheckRequiredFiles(const std::string& AppDir);

// The missing-files notice for AppDir, naming the missing files in the order given.
std::wstring MissingFilesNotice(const std::string& AppDir, std::span<const std::string_view> missing);

// The registry step, and the final notice that tells its outcome.
void RegisterEngine(const engine_config::EnginePaths& paths);

// The whole run; a folder the engine cannot use ends it with a notice. Errors raised by the
// steps pass through to the caller.
void RunSetup();

}  // namespace app
