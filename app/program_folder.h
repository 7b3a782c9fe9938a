// The running program's own folder, as the engine's ANSI calls will spell it, or why it cannot serve.
#pragma once

#include "engine_config/engine_folder.h"

namespace app {

using engine_config::FolderOf;
using engine_config::FolderProblem;
using engine_config::ProgramFolder;
using engine_config::ProgramFolderOf;

// The folder of the running program, read through the wide call so that nothing is lost.
ProgramFolder FindProgramFolder();

}  // namespace app
