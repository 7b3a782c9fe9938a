// The run from start to the final notice: find the folder, check the files, patch, register.
#pragma once

#include <string>

#include "app/program_folder.h"
#include "engine_config/engine_paths.h"

// The notice for a folder the engine cannot use, naming it as the file system spells it.
std::wstring FolderNoticeText(const ProgramFolder& folder);

// The missing-files notice up to the first missing file's name.
std::wstring MissingFilesNoticeStart(const std::string& AppDir);

// Tests each required file in AppDir; adds each missing one to MsgText. Gives SetupFailed: true
// when a file is missing.
bool CheckRequiredFiles(const std::string& AppDir, std::wstring& MsgText);

// The registry step, and the final notice that tells its outcome.
void RegisterEngine(const EnginePaths& paths);

// The whole run; a folder the engine cannot use ends it with a notice. Errors raised by the
// steps pass through to the caller.
void RunSetup();
