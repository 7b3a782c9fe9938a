// ReadOnlyFilesResistReplace: the target of a rename is looked at before the real call.
#include "tests/support/windows_rules.h"

#include <windows.h>

#include <string>

namespace testing_support {
namespace {

ImportHook* setInformationHook = nullptr;
int refused = 0;

bool IsReadOnlyFile(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
         !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

BOOL WINAPI SetFileInformationAsWindows(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size) {
  if (kind == FileRenameInfo) {
    const auto* rename = static_cast<const FILE_RENAME_INFO*>(info);
    std::wstring target(rename->FileName, rename->FileNameLength / sizeof(wchar_t));
    // An NT path names the same file as its Win32 form without the prefix.
    if (target.rfind(L"\\??\\", 0) == 0) target = target.substr(4);
    if (rename->ReplaceIfExists && IsReadOnlyFile(target)) {
      ++refused;
      ::SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  return OriginalOf<decltype(&::SetFileInformationByHandle)>(*setInformationHook)(file, kind, info, size);
}

}  // namespace

ReadOnlyFilesResistReplace::ReadOnlyFilesResistReplace()
    : setInformation_(std::make_unique<ImportHook>("kernel32.dll", "SetFileInformationByHandle",
                                                   reinterpret_cast<void*>(SetFileInformationAsWindows))) {
  setInformationHook = setInformation_.get();
  refused = 0;
}

ReadOnlyFilesResistReplace::~ReadOnlyFilesResistReplace() {
  setInformation_.reset();
  setInformationHook = nullptr;
}

int ReadOnlyFilesResistReplace::Refused() const {
  return refused;
}

}  // namespace testing_support
