// The setup program with its Application events recorded in the file that ENGINE_TEST_EVENT_FILE
// names: Wine's ReportEventW writes no log that a test could read back.
#include <windows.h>

#include <string>
#include <vector>

#include "app/entry.h"
#include "tests/support/event_record.h"
#include "tests/support/import_hook.h"
#include "tests/support/text.h"

namespace {

using testing_support::ToUtf8;

std::wstring eventFile;
std::wstring sourceName;

HANDLE WINAPI RegisterEventSourceAsRecorded(LPCWSTR, LPCWSTR source) {
  sourceName = source ? source : L"";
  return reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(0xE7E4));
}

BOOL WINAPI DeregisterEventSourceAsRecorded(HANDLE) {
  return TRUE;
}

BOOL WINAPI ReportEventAsRecorded(HANDLE, WORD type, WORD, DWORD id, PSID, WORD count, DWORD, LPCWSTR* strings,
                                  LPVOID) {
  testing_support::RecordedEvent event{ToUtf8(sourceName), type, id, {}};
  for (WORD i = 0; i < count; ++i) event.strings.push_back(ToUtf8(strings[i]));
  return testing_support::AppendEvent(eventFile, event);
}

std::wstring Variable(const wchar_t* name) {
  wchar_t value[1024] = {};
  const DWORD length = ::GetEnvironmentVariableW(name, value, 1024);
  return length < 1024 ? std::wstring(value, length) : std::wstring();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  eventFile = Variable(testing_support::kEventFileVariable);
  const testing_support::ImportHook registerHook("advapi32.dll", "RegisterEventSourceW",
                                                 reinterpret_cast<void*>(RegisterEventSourceAsRecorded));
  const testing_support::ImportHook reportHook("advapi32.dll", "ReportEventW",
                                               reinterpret_cast<void*>(ReportEventAsRecorded));
  const testing_support::ImportHook deregisterHook("advapi32.dll", "DeregisterEventSource",
                                                   reinterpret_cast<void*>(DeregisterEventSourceAsRecorded));
  return app::RunProgram();
}
