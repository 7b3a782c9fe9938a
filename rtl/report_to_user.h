// Telling the user an outcome: a message box where somebody can see it, an Application event
// where nobody can (a deployment run as SYSTEM, on a desktop that no user sees), so that no run
// waits forever for an OK that never comes.
#pragma once

#include <windows.h>

#include <string>

namespace rtl {

// Shows a modal box with no owner, text, caption and style (MB_OK with one of MB_ICONWARNING,
// MB_ICONINFORMATION or MB_ICONERROR, and any modality), and returns when it is closed. Where
// the process's window station is not visible, its desktop is out of sight (neither the one on
// the screen nor behind the lock screen, the elevation prompt or the screen saver), or the box
// cannot be shown, writes caption and text to the Application event log instead, as an event of
// the icon's kind with eventId, from the source "engine_setup", and returns at once.
void ReportToUser(const std::wstring& text, const std::wstring& caption, UINT style, DWORD eventId) noexcept;

}  // namespace rtl
