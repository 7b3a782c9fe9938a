// ReadOnlyFilesResistReplace: the target of a replace is looked at before the real call.
#include "tests/support/windows_rules.h"

#include <windows.h>

#include <string>

#include "tests/support/text.h"

namespace testing_support {
namespace {

ImportHook* moveHook = nullptr;
ImportHook* setInformationHook = nullptr;
int refused = 0;

bool IsReadOnlyFile(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
         !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Refuse() {
  ++refused;
  ::SetLastError(ERROR_ACCESS_DENIED);
  return false;
}

BOOL WINAPI MoveFileExAsWindows(LPCSTR from, LPCSTR to, DWORD flags) {
  if ((flags & MOVEFILE_REPLACE_EXISTING) && to != nullptr) {
    if (IsReadOnlyFile(FromAnsi(to))) return Refuse();
  }
  return OriginalOf<decltype(&::MoveFileExA)>(*moveHook)(from, to, flags);
}

BOOL WINAPI SetFileInformationAsWindows(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size) {
  if (kind == FileRenameInfo) {
    const auto* rename = static_cast<const FILE_RENAME_INFO*>(info);
    std::wstring target(rename->FileName, rename->FileNameLength / sizeof(wchar_t));
    // An NT path names the same file as its Win32 form without the prefix.
    if (target.rfind(L"\\??\\", 0) == 0) target = target.substr(4);
    if (rename->ReplaceIfExists && IsReadOnlyFile(target)) return Refuse();
  }
  return OriginalOf<decltype(&::SetFileInformationByHandle)>(*setInformationHook)(file, kind, info, size);
}

}  // namespace

ReadOnlyFilesResistReplace::ReadOnlyFilesResistReplace()
    : move_(std::make_unique<ImportHook>("kernel32.dll", "MoveFileExA", reinterpret_cast<void*>(MoveFileExAsWindows))),
      setInformation_(std::make_unique<ImportHook>("kernel32.dll", "SetFileInformationByHandle",
                                                   reinterpret_cast<void*>(SetFileInformationAsWindows))) {
  moveHook = move_.get();
  setInformationHook = setInformation_.get();
  refused = 0;
}

ReadOnlyFilesResistReplace::~ReadOnlyFilesResistReplace() {
  setInformation_.reset();
  move_.reset();
  moveHook = setInformationHook = nullptr;
}

int ReadOnlyFilesResistReplace::Refused() const {
  return refused;
}

}  // namespace testing_support
