// RunProgram: process hardening, the run, and the last-resort error report.
#include "app/entry.h"

#include <windows.h>

#include <array>
#include <new>
#include <string>

#include "app/run_sequence.h"
#include "rtl/error_report.h"
#include "rtl/errors.h"
#include "rtl/messages.h"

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

// Libraries that the message box's common controls load by bare name while the first box is
// shown, by a path that does not keep to the restricted search. Loaded here from the system
// folder by full path, the later bare-name loads find them already in the process.
constexpr std::array<const wchar_t*, 3> kDllsLoadedByName = {L"uxtheme.dll", L"ole32.dll", L"msimg32.dll"};

void PreloadSystemDlls() {
  std::wstring folder(MAX_PATH + 1, L'\0');
  const UINT length = ::GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  if (length == 0 || length >= folder.size()) return;
  folder.resize(length);
  for (const wchar_t* name : kDllsLoadedByName) {
    // Kept loaded for the life of the process, as the system would keep them.
    ::LoadLibraryExW((folder + L"\\" + name).c_str(), nullptr, 0);
  }
}

void RaiseOutOfMemory() {
  rtl::Raise<rtl::EOutOfMemory>();
}

}  // namespace

void HardenProcess() {
  RestrictDllSearch();
  PreloadSystemDlls();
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
    return rtl::ReportUnhandledError(rtl::Exception(rtl::messages::kUnknownError));
  }
}
