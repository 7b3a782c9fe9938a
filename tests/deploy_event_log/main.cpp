// The deployer with its Application events recorded in the file that ENGINE_TEST_EVENT_FILE
// names, and with each folder it makes recorded there too, with the descriptor it was given:
// Wine keeps no descriptor with a folder, only the file mode it maps one to.
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include "deploy/deployer.h"
#include "rtl/handles.h"
#include "tests/support/event_record.h"
#include "tests/support/event_recording.h"
#include "tests/support/import_hook.h"
#include "tests/support/text.h"

namespace {

using testing_support::ToUtf8;

using CreateDirectoryFn = BOOL(WINAPI*)(LPCWSTR, LPSECURITY_ATTRIBUTES);
CreateDirectoryFn createDirectory = nullptr;

// The descriptor's access list in its text form; "none" without one.
std::string DaclText(const SECURITY_ATTRIBUTES* security) {
  if (security == nullptr || security->lpSecurityDescriptor == nullptr) return "none";
  wchar_t* text = nullptr;
  if (!::ConvertSecurityDescriptorToStringSecurityDescriptorW(security->lpSecurityDescriptor, SDDL_REVISION_1,
                                                              DACL_SECURITY_INFORMATION, &text, nullptr)) {
    return "unreadable";
  }
  const rtl::LocalMemory owned(text);
  return ToUtf8(text);
}

BOOL WINAPI CreateDirectoryRecorded(LPCWSTR path, LPSECURITY_ATTRIBUTES security) {
  const BOOL made = createDirectory(path, security);
  const DWORD error = ::GetLastError();
  if (made) {
    testing_support::AppendEvent(testing_support::EnvironmentValue(testing_support::kEventFileVariable),
                                 {"CreateDirectoryW", 0, 0, {ToUtf8(path), DaclText(security)}});
  }
  ::SetLastError(error);
  return made;
}

}  // namespace

int main() {
  const testing_support::EventRecording events;
  const testing_support::ImportHook folderHook("kernel32.dll", "CreateDirectoryW",
                                               reinterpret_cast<void*>(CreateDirectoryRecorded));
  createDirectory = testing_support::OriginalOf<CreateDirectoryFn>(folderHook);
  return deploy::RunDeployer();
}
