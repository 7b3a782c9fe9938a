// FileExists through FindFirstFileA and the DOS date conversion.
#include "app/file_exists.h"

#include <windows.h>

#include "rtl/handles.h"

bool FileExists(const std::string& path) noexcept {
  WIN32_FIND_DATAA entry{};
  const rtl::FindHandle search(::FindFirstFileA(path.c_str(), &entry));
  if (!search) return false;
  if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  FILETIME local{};
  WORD dosDate = 0;
  WORD dosTime = 0;
  return ::FileTimeToLocalFileTime(&entry.ftLastWriteTime, &local) &&
         ::FileTimeToDosDateTime(&local, &dosDate, &dosTime);
}
