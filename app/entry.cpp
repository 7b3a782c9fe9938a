// RunProgram: process hardening, the run, and the last-resort error report.
#include "app/entry.h"

#include <windows.h>

#include <new>

#include "app/run_sequence.h"
#include "app/texts.h"
#include "rtl/error_report.h"
#include "rtl/errors.h"

namespace {

// The program runs elevated from a folder of other people's DLLs: a DLL loaded later on (by the
// system, on our behalf) must come from the system folder only. Looked up at run time, so that
// the program still starts on a system without it.
void RestrictDllSearch() {
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  const HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
  const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(
      reinterpret_cast<void*>(::GetProcAddress(kernel, "SetDefaultDllDirectories")));
  if (setDefault != nullptr) setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
  ::SetDllDirectoryA("");
}

void RaiseOutOfMemory() {
  rtl::Raise<rtl::EOutOfMemory>();
}

}  // namespace

void HardenProcess() {
  RestrictDllSearch();
  std::set_new_handler(RaiseOutOfMemory);
}

int RunProgram() noexcept {
  HardenProcess();
  try {
    RunSetup();
    return 0;
  } catch (const rtl::Exception& error) {
    return rtl::ReportUnhandledError(error);
  } catch (const std::exception& error) {
    return rtl::ReportUnhandledError(rtl::Exception(error.what()));
  } catch (...) {
    return rtl::ReportUnhandledError(rtl::Exception(texts::kUnknownError));
  }
}
