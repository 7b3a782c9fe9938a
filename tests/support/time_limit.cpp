// TimeLimit: a thread that waits for the end of the test, or ends the program.
#include "tests/support/time_limit.h"

#include <cstdio>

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
  ::TerminateProcess(::GetCurrentProcess(), 3);
  return 1;
}

}  // namespace testing_support
