// Application events as a test build of the program records them, since Wine's ReportEventW
// only traces what it is given: one record a call, appended to a file.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testing_support {

struct RecordedEvent {
  std::string source;  // UTF-8, as given to RegisterEventSourceW
  WORD type = 0;
  DWORD id = 0;
  std::vector<std::string> strings;  // UTF-8
};

// The environment variable that names the file a test build records its events in.
inline constexpr wchar_t kEventFileVariable[] = L"ENGINE_TEST_EVENT_FILE";

// Appends an event to file; tells whether it was written whole.
bool AppendEvent(const std::wstring& file, const RecordedEvent& event);
// The events recorded in file, in order; none when it does not exist.
std::vector<RecordedEvent> ReadEvents(const std::wstring& file);

}  // namespace testing_support
