// FindProgramFolder: the module path in UTF-16, judged by the engine's folder rule.
#include "app/program_folder.h"

#include "rtl/module_path.h"

namespace app {

ProgramFolder FindProgramFolder() {
  return ProgramFolderOf(rtl::ModulePath(nullptr));
}

}  // namespace app
