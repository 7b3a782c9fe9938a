// EventRecording: the three event-log calls of this executable's import table, hooked.
#include "tests/support/event_recording.h"

#include <windows.h>

#include <string>

#include "tests/support/event_record.h"
#include "tests/support/import_hook.h"
#include "tests/support/text.h"

namespace testing_support {
namespace {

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
  RecordedEvent event{ToUtf8(sourceName), type, id, {}};
  for (WORD i = 0; i < count; ++i) event.strings.push_back(ToUtf8(strings[i]));
  return AppendEvent(eventFile, event);
}

}  // namespace

struct EventRecording::Hooks {
  ImportHook registerHook{"advapi32.dll", "RegisterEventSourceW",
                          reinterpret_cast<void*>(RegisterEventSourceAsRecorded)};
  ImportHook reportHook{"advapi32.dll", "ReportEventW", reinterpret_cast<void*>(ReportEventAsRecorded)};
  ImportHook deregisterHook{"advapi32.dll", "DeregisterEventSource",
                            reinterpret_cast<void*>(DeregisterEventSourceAsRecorded)};
};

EventRecording::EventRecording() {
  eventFile = EnvironmentValue(kEventFileVariable);
  hooks_ = std::make_unique<Hooks>();
}

EventRecording::~EventRecording() = default;

std::wstring EnvironmentValue(const wchar_t* name) {
  wchar_t value[1024] = {};
  const DWORD length = ::GetEnvironmentVariableW(name, value, 1024);
  return length < 1024 ? std::wstring(value, length) : std::wstring();
}

}  // namespace testing_support
