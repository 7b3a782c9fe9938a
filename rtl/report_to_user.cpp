// ReportToUser: the visibility of the window station, the box, and the event that stands in for it.
#include "rtl/report_to_user.h"

#include <cstddef>

#include "rtl/event_log.h"
#include "rtl/handles.h"

namespace rtl {
namespace {

// The events' source, the same however the program's file is named or spelt, so that a
// deployment tool can ask for the program's events by one name.
constexpr wchar_t kEventSource[] = L"engine_setup";

WORD EventTypeOf(UINT style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONINFORMATION: return EVENTLOG_INFORMATION_TYPE;
    case MB_ICONWARNING: return EVENTLOG_WARNING_TYPE;
    default: return EVENTLOG_ERROR_TYPE;
  }
}

// A desktop's name, read into name; false when it cannot be. No allocation: the caller may be
// reporting that memory ran out.
template <std::size_t N>
bool ReadName(HDESK desktop, wchar_t (&name)[N]) noexcept {
  name[0] = L'\0';
  return ::GetUserObjectInformationW(desktop, UOI_NAME, name, sizeof name - sizeof name[0], nullptr) &&
         name[0] != L'\0';
}

// Whether the thread's desktop is the one on the screen, or one that will be again. A desktop of
// the visible station can still be out of sight for good: one that a service made for the
// program and started it on. The lock screen, the elevation prompt and the screen saver stand in
// front of the user's desktop only until the user is back, who must then find the box; to all
// but SYSTEM, the input desktop does not even open then.
bool OnTheScreensDesktop() noexcept {
  const Desktop input(::OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS));
  wchar_t inputName[256];
  wchar_t ownName[256];
  if (!input || !ReadName(input.Get(), inputName) || !ReadName(::GetThreadDesktop(::GetCurrentThreadId()), ownName)) {
    return true;
  }
  for (const wchar_t* inFront : {static_cast<const wchar_t*>(ownName), L"Winlogon", L"Screen-saver"}) {
    if (::CompareStringOrdinal(inputName, -1, inFront, -1, TRUE) == CSTR_EQUAL) return true;
  }
  return false;
}

// Whether a box of this process could be seen by somebody. Where it cannot be told, it can.
bool DesktopIsVisible() noexcept {
  // Session 0 holds the services since Vista: nothing shown there reaches a user, whatever the
  // window station's flags say.
  DWORD session = 0;
  if (::ProcessIdToSessionId(::GetCurrentProcessId(), &session) && session == 0) return false;
  USEROBJECTFLAGS flags{};
  const HWINSTA station = ::GetProcessWindowStation();
  if (station == nullptr || !::GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr)) {
    return true;
  }
  return (flags.dwFlags & WSF_VISIBLE) != 0 && OnTheScreensDesktop();
}

}  // namespace

void ReportToUser(const std::wstring& text, const std::wstring& caption, UINT style, DWORD eventId) noexcept {
  // A box that was shown gives the button that closed it; 0 is the documented failure, and Wine
  // with no display gives -1 (error 1400): neither reached anybody.
  if (DesktopIsVisible() && ::MessageBoxW(nullptr, text.c_str(), caption.c_str(), style) > 0) return;
  WriteApplicationEvent(kEventSource, EventTypeOf(style), eventId, {caption.c_str(), text.c_str()});
}

}  // namespace rtl
