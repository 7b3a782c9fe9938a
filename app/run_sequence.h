// The run from start to the final notice: find the folder, check the files, patch, register.
#pragma once

#include <string>

// The folder part of a module path, up to and including its last "\" or ":".
std::string FolderOf(const std::string& modulePath);

// Sets AppDir from the running executable, starts the missing-files notice, clears SetupFailed.
void StartRun();

// Tests each required file; a missing one sets SetupFailed and is added to MsgText.
void CheckRequiredFiles();

// The whole run. Errors raised by the steps pass through to the caller.
void RunSetup();
