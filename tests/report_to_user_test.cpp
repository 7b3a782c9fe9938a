// ReportToUser decides between a box and an event by what the system says of the process's
// window station, desktop and session, and by whether the box could be shown.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "rtl/report_to_user.h"
#include "tests/support/import_hook.h"

using testing_support::ImportHook;
using testing_support::OriginalOf;

namespace {

struct World {
  DWORD session = 1;
  bool sessionKnown = true;
  DWORD stationFlags = WSF_VISIBLE;
  bool stationKnown = true;
  std::wstring ownDesktop = L"Default";
  std::wstring inputDesktop = L"Default";  // empty: the input desktop does not open
  int boxResult = IDOK;                    // 0 or less: the box cannot be shown
  std::vector<std::wstring> boxes;
  std::vector<WORD> eventTypes;
  std::vector<DWORD> eventIds;
  std::vector<std::vector<std::wstring>> eventStrings;
  std::wstring source;
};
World world;

BOOL WINAPI SessionOf(DWORD, DWORD* session) {
  if (!world.sessionKnown) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  *session = world.session;
  return TRUE;
}

// Stand-ins for the thread's desktop and the input desktop, told apart by their values.
const HDESK kOwnDesktop = reinterpret_cast<HDESK>(static_cast<UINT_PTR>(0xD0));
const HDESK kInputDesktop = reinterpret_cast<HDESK>(static_cast<UINT_PTR>(0xD1));

HDESK WINAPI ThreadDesktop(DWORD) {
  return kOwnDesktop;
}

HDESK WINAPI InputDesktop(DWORD, BOOL, ACCESS_MASK) {
  if (world.inputDesktop.empty()) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return kInputDesktop;
}

BOOL WINAPI CloseDesktopHandle(HDESK) {
  return TRUE;
}

BOOL WINAPI StationInformation(HANDLE object, int index, PVOID info, DWORD size, LPDWORD) {
  if (index == UOI_NAME && (object == kOwnDesktop || object == kInputDesktop)) {
    const std::wstring& name = object == kOwnDesktop ? world.ownDesktop : world.inputDesktop;
    if (size < (name.size() + 1) * sizeof(wchar_t)) return FALSE;
    std::copy(name.c_str(), name.c_str() + name.size() + 1, static_cast<wchar_t*>(info));
    return TRUE;
  }
  if (index != UOI_FLAGS) return FALSE;
  if (!world.stationKnown) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (size < sizeof(USEROBJECTFLAGS)) return FALSE;
  static_cast<USEROBJECTFLAGS*>(info)->dwFlags = world.stationFlags;
  return TRUE;
}

int WINAPI Box(HWND, LPCWSTR text, LPCWSTR, UINT) {
  world.boxes.emplace_back(text);
  return world.boxResult;
}

HANDLE WINAPI RegisterSource(LPCWSTR, LPCWSTR source) {
  world.source = source;
  return reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(0xE7E4));
}

BOOL WINAPI Deregister(HANDLE) {
  return TRUE;
}

BOOL WINAPI Report(HANDLE, WORD type, WORD, DWORD id, PSID, WORD count, DWORD, LPCWSTR* strings, LPVOID) {
  world.eventTypes.push_back(type);
  world.eventIds.push_back(id);
  world.eventStrings.emplace_back(strings, strings + count);
  return TRUE;
}

class ReportToUserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = World{};
    hooks_.push_back(Hook("kernel32.dll", "ProcessIdToSessionId", SessionOf));
    hooks_.push_back(Hook("user32.dll", "GetUserObjectInformationW", StationInformation));
    hooks_.push_back(Hook("user32.dll", "GetThreadDesktop", ThreadDesktop));
    hooks_.push_back(Hook("user32.dll", "OpenInputDesktop", InputDesktop));
    hooks_.push_back(Hook("user32.dll", "CloseDesktop", CloseDesktopHandle));
    hooks_.push_back(Hook("user32.dll", "MessageBoxW", Box));
    hooks_.push_back(Hook("advapi32.dll", "RegisterEventSourceW", RegisterSource));
    hooks_.push_back(Hook("advapi32.dll", "DeregisterEventSource", Deregister));
    hooks_.push_back(Hook("advapi32.dll", "ReportEventW", Report));
  }
  void TearDown() override {
    while (!hooks_.empty()) hooks_.pop_back();
  }

  template <class Fn>
  static std::unique_ptr<ImportHook> Hook(const char* dll, const char* name, Fn replacement) {
    return std::make_unique<ImportHook>(dll, name, reinterpret_cast<void*>(replacement));
  }

  std::vector<std::unique_ptr<ImportHook>> hooks_;
};

}  // namespace

TEST_F(ReportToUserTest, ABoxWhereSomebodyCanSeeItAnEventWhereNobodyCan) {
  const struct {
    const char* name;
    void (*arrange)();
    bool box;
    bool event;
  } cases[] = {
      {"a visible window station in a user's session", [] {}, true, false},
      {"a window station that is not visible", [] { world.stationFlags = 0; }, false, true},
      {"session 0, where the services run", [] { world.session = 0; }, false, true},
      {"a box that cannot be shown", [] { world.boxResult = 0; }, true, true},
      {"a box that Wine cannot show with no display", [] { world.boxResult = -1; }, true, true},
      {"a window station whose flags cannot be read", [] { world.stationKnown = false; }, true, false},
      {"a session that cannot be told", [] { world.sessionKnown = false; }, true, false},
      // A service's own desktop on the visible station, which nobody switches to.
      {"a desktop of the visible station that is not on the screen", [] { world.ownDesktop = L"Service"; }, false,
       true},
      {"the same desktop, its name in another case", [] { world.inputDesktop = L"DEFAULT"; }, true, false},
      // The user is back on the desktop once the workstation is unlocked, or the prompt answered.
      {"the lock screen or the elevation prompt in front", [] { world.inputDesktop = L"Winlogon"; }, true, false},
      {"the screen saver in front", [] { world.inputDesktop = L"Screen-saver"; }, true, false},
      {"an input desktop that does not open, as the secure one to all but SYSTEM", [] { world.inputDesktop.clear(); },
       true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world = World{};
    c.arrange();
    rtl::ReportToUser(L"the text", L"the caption", MB_OK | MB_ICONWARNING, 3);
    EXPECT_EQ(world.boxes.size(), c.box ? 1u : 0u);
    ASSERT_EQ(world.eventStrings.size(), c.event ? 1u : 0u);
    if (c.event) {
      EXPECT_EQ(world.eventStrings[0], (std::vector<std::wstring>{L"the caption", L"the text"}));
    }
  }
}

// The source is the program's one name whatever its file is called (here unit_tests.exe), so
// that a deployment tool asks for its events by that name; the ID is the outcome's own.
TEST_F(ReportToUserTest, TheEventIsOfTheIconsKindWithItsOwnIdUnderTheProgramsOneName) {
  world.stationFlags = 0;
  const struct {
    UINT style;
    DWORD id;
    WORD type;
  } cases[] = {{MB_OK | MB_ICONINFORMATION, 1, EVENTLOG_INFORMATION_TYPE},
               {MB_OK | MB_ICONWARNING, 5, EVENTLOG_WARNING_TYPE},
               {MB_OK | MB_ICONERROR | MB_TASKMODAL, 100, EVENTLOG_ERROR_TYPE}};
  for (const auto& c : cases) rtl::ReportToUser(L"text", L"caption", c.style, c.id);
  ASSERT_EQ(world.eventTypes.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(world.eventTypes[i], cases[i].type) << i;
    EXPECT_EQ(world.eventIds[i], cases[i].id) << i;
  }
  EXPECT_EQ(world.source, L"engine_setup");
}
