// RunToItsEnd on CreateProcessW.
#include "rtl/child_process.h"

#include "rtl/handles.h"

namespace rtl {

ProcessEnd RunToItsEnd(const std::wstring& program, const std::wstring& workingDirectory) noexcept {
  ProcessEnd end;
  // Named as the application itself, the program is never looked for along a search path, and
  // its quoted path as its command line keeps a space in a folder's name from splitting it.
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workingDirectory.c_str(), &startup, &info)) {
    end.error = ::GetLastError();
    return end;
  }
  const KernelHandle process(info.hProcess);
  const KernelHandle thread(info.hThread);
  end.started = true;
  ::WaitForSingleObject(process.Get(), INFINITE);
  ::GetExitCodeProcess(process.Get(), &end.exitCode);
  return end;
}

}  // namespace rtl
