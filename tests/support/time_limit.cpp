// TimeLimit: a thread that waits for the end of the test, or ends the program.
#include "tests/support/time_limit.h"

#include <tlhelp32.h>

#include <cstdio>
#include <vector>

namespace testing_support {
namespace {

// What this process had on the screen when the time ran out: a test that waits on a box shows
// here whether the box was ever made.
BOOL CALLBACK PrintOwnWindow(HWND window, LPARAM) {
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  if (pid != ::GetCurrentProcessId()) return TRUE;
  wchar_t className[64] = {};
  wchar_t title[128] = {};
  ::GetClassNameW(window, className, 64);
  ::InternalGetWindowText(window, title, 128);
  std::fprintf(stderr, "  window %p class %ls title \"%ls\"%s\n", static_cast<void*>(window), className, title,
               ::IsWindowVisible(window) ? " visible" : "");
  return TRUE;
}

// Ends the programs this one started, and theirs. Under Wine a program started by this one shares
// its standard output, so CTest, which waits for that pipe to close, would otherwise wait for a
// stalled program under test until its own time-out long after this one ended.
void EndChildren(DWORD parent) {
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  std::vector<DWORD> children;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
    if (entry.th32ParentProcessID == parent && entry.th32ProcessID != parent) children.push_back(entry.th32ProcessID);
  }
  ::CloseHandle(snapshot);
  for (const DWORD child : children) {
    EndChildren(child);
    if (const HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, child)) {
      ::TerminateProcess(process, 3);
      ::CloseHandle(process);
    }
  }
}

// Where every thread was when the time ran out, from Wine's debugger attached to this process
// (its "bt all" covers the session's other processes too): a test that hangs inside the
// system's code shows where. Where there is no winedbg, as on Windows, nothing is printed.
void PrintBacktraces() {
  wchar_t folder[MAX_PATH] = {};
  wchar_t commandsPath[MAX_PATH] = {};
  if (::GetTempPathW(MAX_PATH, folder) == 0 || ::GetTempFileNameW(folder, L"dbg", 0, commandsPath) == 0) return;
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE commands = ::CreateFileW(commandsPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                        CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (commands == INVALID_HANDLE_VALUE) return;
  char script[96] = {};
  const int length =
      std::snprintf(script, sizeof script, "attach 0x%lx\nbt all\ndetach\nquit\n", ::GetCurrentProcessId());
  DWORD written = 0;
  ::WriteFile(commands, script, static_cast<DWORD>(length), &written, nullptr);
  ::SetFilePointer(commands, 0, nullptr, FILE_BEGIN);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = commands;
  startup.hStdOutput = ::GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  wchar_t line[] = L"winedbg.exe";
  PROCESS_INFORMATION debugger{};
  if (::CreateProcessW(nullptr, line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &debugger)) {
    ::WaitForSingleObject(debugger.hProcess, 60000);
    ::CloseHandle(debugger.hThread);
    ::CloseHandle(debugger.hProcess);
  }
  ::CloseHandle(commands);
}

}  // namespace

TimeLimit::TimeLimit(DWORD milliseconds, std::string what)
    : milliseconds_(milliseconds),
      what_(std::move(what)),
      done_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      thread_(::CreateThread(nullptr, 0, Watch, this, 0, nullptr)) {}

TimeLimit::~TimeLimit() {
  ::SetEvent(done_);
  ::WaitForSingleObject(thread_, INFINITE);
  ::CloseHandle(thread_);
  ::CloseHandle(done_);
}

DWORD WINAPI TimeLimit::Watch(void* self) {
  const auto* limit = static_cast<TimeLimit*>(self);
  if (::WaitForSingleObject(limit->done_, limit->milliseconds_) == WAIT_OBJECT_0) return 0;
  std::fprintf(stderr, "\nFAILED: %s did not end within %lu ms; this program's windows:\n", limit->what_.c_str(),
               limit->milliseconds_);
  ::EnumWindows(PrintOwnWindow, 0);
  std::fflush(stderr);
  PrintBacktraces();
  EndChildren(::GetCurrentProcessId());
  ::TerminateProcess(::GetCurrentProcess(), 3);
  return 1;
}

}  // namespace testing_support
