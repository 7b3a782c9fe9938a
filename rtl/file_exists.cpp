// FileExists through FindFirstFileA and the DOS date conversion.
#include "rtl/file_exists.h"

#include <windows.h>

#include "rtl/handles.h"

namespace rtl {
namespace {

constexpr WORD kFirstDosYear = 1980;
constexpr WORD kLastDosYear = 2107;

// Not every FileTimeToDosDateTime refuses years past the DOS range (Wine's takes them and
// wraps), so the range is checked on the calendar year as well.
bool FitsDosDateTime(const FILETIME& local) {
  SYSTEMTIME calendar{};
  WORD dosDate = 0;
  WORD dosTime = 0;
  return ::FileTimeToSystemTime(&local, &calendar) && calendar.wYear >= kFirstDosYear &&
         calendar.wYear <= kLastDosYear && ::FileTimeToDosDateTime(&local, &dosDate, &dosTime);
}

}  // namespace

bool FileExists(const std::string& path) noexcept {
  WIN32_FIND_DATAA entry{};
  const FindHandle search(::FindFirstFileA(path.c_str(), &entry));
  if (!search) return false;
  if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  FILETIME local{};
  return ::FileTimeToLocalFileTime(&entry.ftLastWriteTime, &local) && FitsDosDateTime(local);
}

}  // namespace rtl
