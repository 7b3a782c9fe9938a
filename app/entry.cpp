// RunProgram: the DLL-loading restriction, the allocation policy, the run, and the last-resort error report.
#include "app/entry.h"

#include <windows.h>

#include <array>
#include <new>
#include <string>

#include "app/run_sequence.h"
#include "rtl/dll_search.h"
#include "rtl/error_report.h"
#include "rtl/errors.h"
#include "rtl/messages.h"
#include "rtl/wide_text.h"

namespace app {

namespace {

// Libraries that the first message box has loaded by bare name, by a path that does not keep to
// the restricted search, as measured with Wine's loader trace: uxtheme.dll, loaded by user32 as
// MessageBoxW creates the box, for the visual styles that the manifest asks for; then, once the
// manifest's common controls 6 are loaded for the box, ole32.dll (which brings combase.dll and
// rpcrt4.dll as its imports) and msimg32.dll. Loaded here from the system folder by full path,
// the later bare-name loads find them already in the process.
constexpr std::array<const wchar_t*, 3> kDllsLoadedByName = {L"uxtheme.dll", L"ole32.dll", L"msimg32.dll"};

void PreloadSystemDlls() {
  const std::wstring folder =
      rtl::ReadWideText([](wchar_t* buffer, DWORD size) { return ::GetSystemDirectoryW(buffer, size); });
  if (folder.empty()) return;
  for (const wchar_t* name : kDllsLoadedByName) {
    // The DLL's own imports are then looked for in its folder first, not in the program's: where
    // SetDefaultDllDirectories is missing, nothing else keeps them out of the engine folder.
    // Kept loaded for the life of the process, as the system would keep them.
    ::LoadLibraryExW((folder + L"\\" + name).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
}

void RaiseOutOfMemory() {
  rtl::Raise<rtl::EOutOfMemory>();
}

// Keeps DLL loading to the system folder, loading there at once the DLLs that the message box
// would later load by name.
void RestrictDllLoading() {
  rtl::RestrictDllSearch();
  PreloadSystemDlls();
}

}  // namespace

void RaiseOutOfMemoryOnFailedAllocation() {
  std::set_new_handler(RaiseOutOfMemory);
}

int RunProgram() noexcept {
  RestrictDllLoading();
  RaiseOutOfMemoryOnFailedAllocation();
  try {
    RunSetup();
    return 0;
  } catch (const rtl::Exception& error) {
    return rtl::ReportUnhandledError(error);
  } catch (const std::exception& error) {
    return rtl::ReportUnhandledError(rtl::Exception(error.what()));
  } catch (...) {
    return rtl::ReportUnhandledError(rtl::Exception(rtl::messages::kUnknownError));
  }
}

}  // namespace app
