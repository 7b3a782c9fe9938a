// Writing one event to the Windows Application log: the record of a run that nobody watched.
#pragma once

#include <windows.h>

#include <initializer_list>

namespace rtl {

// Writes an event of type (EVENTLOG_INFORMATION_TYPE, say) with eventId and strings, from
// source. No event source is registered for it: that would write a key that is not the
// engine's, so Event Viewer shows the strings behind a note that the description is missing.
// Raises nothing, and allocates nothing: the caller may be reporting that memory ran out.
void WriteApplicationEvent(const wchar_t* source, WORD type, DWORD eventId,
                           std::initializer_list<const wchar_t*> strings) noexcept;

}  // namespace rtl
