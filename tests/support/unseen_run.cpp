// RunUnseen and RunOnDesktopOfItsOwn: a window station or a desktop made for the program, which
// starts there.
#include "tests/support/unseen_run.h"

#include "tests/support/kernel_handle.h"

namespace testing_support {
namespace {

constexpr wchar_t kStation[] = L"EngineSetupUnseen";
constexpr wchar_t kDesktop[] = L"EngineSetupUnseen\\Default";
constexpr wchar_t kOwnDesktop[] = L"EngineSetupOutOfSight";

struct StationTraits {
  using Handle = HWINSTA;
  static Handle Invalid() noexcept { return nullptr; }
  static bool Close(Handle h) noexcept { return ::CloseWindowStation(h) != FALSE; }
};

// The variable set in this process's environment while it lives, for a child to inherit; none
// when the name is empty.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const std::wstring& name, const std::wstring& value) : name_(name) {
    if (!name_.empty()) ::SetEnvironmentVariableW(name_.c_str(), value.c_str());
  }
  ~EnvironmentVariable() {
    if (!name_.empty()) ::SetEnvironmentVariableW(name_.c_str(), nullptr);
  }
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

 private:
  std::wstring name_;
};

// A file that a child writes its output to through an inherited handle, gone when closed.
rtl::FileHandle OutputFile() {
  wchar_t folder[MAX_PATH + 1] = L"";
  wchar_t name[MAX_PATH + 1] = L"";
  if (!::GetTempPathW(MAX_PATH + 1, folder) || !::GetTempFileNameW(folder, L"out", 0, name)) return {};
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  return rtl::FileHandle(::CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited,
                                       CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

std::string ReadBack(HANDLE file) {
  std::string bytes;
  if (::SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return bytes;
  char block[4096];
  DWORD done = 0;
  while (::ReadFile(file, block, sizeof block, &done, nullptr) && done > 0) bytes.append(block, done);
  return bytes;
}

// Starts commandLine on desktop (as "station\\desktop") and waits up to timeoutMs for its end.
UnseenRun RunOn(std::wstring desktop, const std::wstring& commandLine, const std::wstring& workingDirectory,
                DWORD timeoutMs, const std::wstring& name, const std::wstring& value) {
  UnseenRun run;
  const EnvironmentVariable variable(name, value);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.lpDesktop = desktop.data();
  const rtl::FileHandle output = OutputFile();
  if (output) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output.Get();
    startup.hStdError = output.Get();
  }
  PROCESS_INFORMATION info{};
  std::wstring line = commandLine;
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, output ? TRUE : FALSE, 0, nullptr,
                        workingDirectory.c_str(), &startup, &info)) {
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
  if (output) run.errorOutput = ReadBack(output.Get());
  return run;
}

}  // namespace

UnseenRun RunUnseen(const std::wstring& commandLine, const std::wstring& workingDirectory, DWORD timeoutMs,
                    const std::wstring& name, const std::wstring& value) {
  const rtl::UniqueHandle<StationTraits> station(::CreateWindowStationW(kStation, 0, WINSTA_ALL_ACCESS, nullptr));
  if (!station) return {};
  // A desktop is made on the window station of the process that makes it.
  const HWINSTA own = ::GetProcessWindowStation();
  ::SetProcessWindowStation(station.Get());
  const rtl::Desktop desktop(::CreateDesktopW(L"Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr));
  ::SetProcessWindowStation(own);
  if (!desktop) return {};
  return RunOn(kDesktop, commandLine, workingDirectory, timeoutMs, name, value);
}

UnseenRun RunOnDesktopOfItsOwn(const std::wstring& commandLine, const std::wstring& workingDirectory, DWORD timeoutMs,
                               const std::wstring& name, const std::wstring& value) {
  const rtl::Desktop desktop(::CreateDesktopW(kOwnDesktop, nullptr, nullptr, 0, GENERIC_ALL, nullptr));
  if (!desktop) return {};
  wchar_t station[256] = L"";
  if (!::GetUserObjectInformationW(::GetProcessWindowStation(), UOI_NAME, station, sizeof station - sizeof station[0],
                                   nullptr)) {
    return {};
  }
  return RunOn(std::wstring(station) + L"\\" + kOwnDesktop, commandLine, workingDirectory, timeoutMs, name, value);
}

}  // namespace testing_support
