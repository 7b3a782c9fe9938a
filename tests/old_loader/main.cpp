// The setup program as it runs on a system whose loader lacks SetDefaultDllDirectories (Vista,
// and 7 without its 2011 loader update): the same run, with the lookup of that function failing.
#include <windows.h>

#include <cstring>

#include "app/entry.h"
#include "tests/support/import_hook.h"

namespace {

testing_support::ImportHook* lookupHook = nullptr;

FARPROC WINAPI GetProcAddressOfAnOldLoader(HMODULE module, LPCSTR name) {
  if (reinterpret_cast<UINT_PTR>(name) > 0xFFFF && std::strcmp(name, "SetDefaultDllDirectories") == 0) {
    ::SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return testing_support::OriginalOf<decltype(&::GetProcAddress)>(*lookupHook)(module, name);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  testing_support::ImportHook hook("kernel32.dll", "GetProcAddress",
                                   reinterpret_cast<void*>(GetProcAddressOfAnOldLoader));
  lookupHook = &hook;
  return app::RunProgram();
}
