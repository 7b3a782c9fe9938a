// RunUnseen: a window station and desktop made for the program, which starts there.
#include "tests/support/unseen_run.h"

#include "tests/support/kernel_handle.h"

namespace testing_support {
namespace {

constexpr wchar_t kStation[] = L"EngineSetupUnseen";
constexpr wchar_t kDesktop[] = L"EngineSetupUnseen\\Default";

struct StationTraits {
  using Handle = HWINSTA;
  static Handle Invalid() noexcept { return nullptr; }
  static bool Close(Handle h) noexcept { return ::CloseWindowStation(h) != FALSE; }
};
struct DesktopTraits {
  using Handle = HDESK;
  static Handle Invalid() noexcept { return nullptr; }
  static bool Close(Handle h) noexcept { return ::CloseDesktop(h) != FALSE; }
};

// The variable set in this process's environment while it lives, for a child to inherit.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const std::wstring& name, const std::wstring& value) : name_(name) {
    ::SetEnvironmentVariableW(name.c_str(), value.c_str());
  }
  ~EnvironmentVariable() { ::SetEnvironmentVariableW(name_.c_str(), nullptr); }
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

 private:
  std::wstring name_;
};

}  // namespace

UnseenRun RunUnseen(const std::wstring& commandLine, const std::wstring& workingDirectory, DWORD timeoutMs,
                    const std::wstring& name, const std::wstring& value) {
  UnseenRun run;
  const rtl::UniqueHandle<StationTraits> station(::CreateWindowStationW(kStation, 0, WINSTA_ALL_ACCESS, nullptr));
  if (!station) return run;
  // A desktop is made on the window station of the process that makes it.
  const HWINSTA own = ::GetProcessWindowStation();
  ::SetProcessWindowStation(station.Get());
  const rtl::UniqueHandle<DesktopTraits> desktop(
      ::CreateDesktopW(L"Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr));
  ::SetProcessWindowStation(own);
  if (!desktop) return run;

  const EnvironmentVariable variable(name, value);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  std::wstring desktopName = kDesktop;
  startup.lpDesktop = desktopName.data();
  PROCESS_INFORMATION info{};
  std::wstring line = commandLine;
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, workingDirectory.c_str(), &startup,
                        &info)) {
    return run;
  }
  const KernelHandle process(info.hProcess);
  const KernelHandle thread(info.hThread);
  run.finished = ::WaitForSingleObject(process.Get(), timeoutMs) == WAIT_OBJECT_0;
  if (!run.finished) {
    ::TerminateProcess(process.Get(), 255);
    ::WaitForSingleObject(process.Get(), 5000);
  }
  ::GetExitCodeProcess(process.Get(), &run.exitCode);
  return run;
}

}  // namespace testing_support
