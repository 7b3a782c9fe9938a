// WriteApplicationEvent through RegisterEventSourceW and ReportEventW.
#include "rtl/event_log.h"

#include "rtl/handles.h"

namespace rtl {

void WriteApplicationEvent(const wchar_t* source, WORD type, DWORD eventId,
                           std::initializer_list<const wchar_t*> strings) noexcept {
  const EventSource log(::RegisterEventSourceW(nullptr, source));
  if (!log) return;
  ::ReportEventW(log.Get(), type, 0, eventId, nullptr, static_cast<WORD>(strings.size()), 0,
                 const_cast<const wchar_t**>(strings.begin()), nullptr);
}

}  // namespace rtl
