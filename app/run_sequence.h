// The run from start to the final notice: find the folder, check the files, patch, register.
#pragma once

#include <string>

#include "app/program_folder.h"

// The notice for a folder the engine cannot use, naming it as the file system spells it.
std::wstring FolderNoticeText(const ProgramFolder& folder);

// Sets AppDir to the program's folder, starts the missing-files notice, clears SetupFailed.
void StartRun(const std::string& programFolder);

// Tests each required file; a missing one sets SetupFailed and is added to MsgText.
void CheckRequiredFiles();

// The whole run; a folder the engine cannot use ends it with a notice. Errors raised by the steps pass through to the
// caller.
void RunSetup();
