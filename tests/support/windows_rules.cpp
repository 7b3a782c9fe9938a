// The rules of Windows that the tests give Wine: each looks at the real call's arguments and
// answers as Windows would.
#include "tests/support/windows_rules.h"

#include <windows.h>

#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "rtl/file_entry.h"
#include "tests/support/links.h"
#include "tests/support/text.h"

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

ImportHook* posixHook = nullptr;
int posixRenames = 0;

BOOL WINAPI SetFileInformationWithPosixRenames(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size) {
  const auto original = OriginalOf<decltype(&::SetFileInformationByHandle)>(*posixHook);
  constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
  constexpr DWORD kReplaceIfExists = 0x1, kPosixSemantics = 0x2;
  if (kind != kFileRenameInfoEx) return original(file, kind, info, size);
  DWORD flags = 0;
  std::memcpy(&flags, info, sizeof flags);
  const auto* rename = static_cast<const FILE_RENAME_INFO*>(info);
  std::wstring target(rename->FileName, rename->FileNameLength / sizeof(wchar_t));
  if (target.rfind(L"\\??\\", 0) == 0) target = target.substr(4);
  if (flags != (kReplaceIfExists | kPosixSemantics)) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Without the flag that ignores it, a read-only file is not replaced.
  if (IsReadOnlyFile(target)) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // A file renamed onto its own name keeps it.
  wchar_t own[1024];
  const DWORD length = ::GetFinalPathNameByHandleW(file, own, 1024, 0);
  if (length > 4 && length < 1024 && ::lstrcmpiW(own + 4, target.c_str()) == 0) return TRUE;
  // Windows makes it one step; played in three, while other programs' file calls wait.
  const std::string unixTarget = WineUnixPath(target);
  const std::lock_guard<std::mutex> oneStep(RenameMoment());
  const bool movedAside = ::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES && !unixTarget.empty() &&
                          RunHostCommand("mv -f '" + unixTarget + "' '" + unixTarget + ".unlinked'");
  std::vector<char> plain(static_cast<const char*>(info), static_cast<const char*>(info) + size);
  const DWORD replace = TRUE;
  std::memcpy(plain.data(), &replace, sizeof replace);
  const BOOL done = original(file, FileRenameInfo, plain.data(), size);
  const DWORD error = ::GetLastError();
  if (movedAside) {
    RunHostCommand(done ? "rm -f '" + unixTarget + ".unlinked'"
                        : "mv -f '" + unixTarget + ".unlinked' '" + unixTarget + "'");
  }
  if (done) ++posixRenames;
  ::SetLastError(error);
  return done;
}

ImportHook* createFileHook = nullptr;
ImportHook* createFileWHook = nullptr;
ImportHook* informationHook = nullptr;
ImportHook* informationExHook = nullptr;
ImportHook* openByIdHook = nullptr;
std::set<HANDLE> linkHandles;  // handles open on a link itself
std::vector<std::wstring> namesById;

HANDLE WINAPI CreateFileAsWindows(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                  DWORD disposition, DWORD flags, HANDLE templateFile) {
  const HANDLE file = OriginalOf<decltype(&::CreateFileA)>(*createFileHook)(name, access, share, security, disposition,
                                                                            flags, templateFile);
  linkHandles.erase(file);
  if (file != INVALID_HANDLE_VALUE && (flags & FILE_FLAG_OPEN_REPARSE_POINT) && IsSymbolicLinkMade(FromAnsi(name))) {
    linkHandles.insert(file);
  }
  return file;
}

HANDLE WINAPI CreateFileWAsWindows(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                   DWORD disposition, DWORD flags, HANDLE templateFile) {
  const HANDLE file = OriginalOf<decltype(&::CreateFileW)>(*createFileWHook)(name, access, share, security, disposition,
                                                                             flags, templateFile);
  linkHandles.erase(file);
  std::wstring path = name;
  // The literal form names the same entry as its Win32 form without the prefix.
  if (path.rfind(L"\\\\?\\", 0) == 0) path = path.substr(4);
  if (file != INVALID_HANDLE_VALUE && (flags & FILE_FLAG_OPEN_REPARSE_POINT) && IsSymbolicLinkMade(path)) {
    linkHandles.insert(file);
  }
  return file;
}

BOOL WINAPI InformationAsWindows(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info) {
  const BOOL done = OriginalOf<decltype(&::GetFileInformationByHandle)>(*informationHook)(file, info);
  if (done && linkHandles.count(file)) info->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  return done;
}

BOOL WINAPI InformationExAsWindows(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size) {
  const BOOL done = OriginalOf<decltype(&::GetFileInformationByHandleEx)>(*informationExHook)(file, kind, info, size);
  if (done && kind == FileAttributeTagInfo && linkHandles.count(file)) {
    auto* tag = static_cast<FILE_ATTRIBUTE_TAG_INFO*>(info);
    tag->FileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    tag->ReparseTag = IO_REPARSE_TAG_SYMLINK;
  }
  return done;
}

HANDLE WINAPI OpenByIdAsWindows(HANDLE hint, LPFILE_ID_DESCRIPTOR id, DWORD access, DWORD share,
                                LPSECURITY_ATTRIBUTES security, DWORD flags) {
  const HANDLE file = OriginalOf<decltype(&::OpenFileById)>(*openByIdHook)(hint, id, access, share, security, flags);
  if (file != INVALID_HANDLE_VALUE || id->Type != FileIdType) return file;
  const auto volume = rtl::IdentityOf(hint);
  if (!volume) return file;
  const rtl::FileIdentity wanted{volume->volume, static_cast<DWORD>(id->FileId.HighPart), id->FileId.LowPart};
  for (const std::wstring& name : namesById) {
    const HANDLE candidate = ::CreateFileW(name.c_str(), access, share, security, OPEN_EXISTING, flags, nullptr);
    if (candidate == INVALID_HANDLE_VALUE) continue;
    if (rtl::IdentityOf(candidate) == wanted) return candidate;
    ::CloseHandle(candidate);
  }
  ::SetLastError(ERROR_FILE_NOT_FOUND);
  return INVALID_HANDLE_VALUE;
}

template <class Fn>
std::unique_ptr<ImportHook> HookKernel32(const char* name, Fn replacement, ImportHook*& global) {
  auto hook = std::make_unique<ImportHook>("kernel32.dll", name, reinterpret_cast<void*>(replacement));
  global = hook.get();
  return hook;
}

}  // namespace

LinksShowAsLinks::LinksShowAsLinks()
    : createFile_(HookKernel32("CreateFileA", CreateFileAsWindows, createFileHook)),
      createFileW_(HookKernel32("CreateFileW", CreateFileWAsWindows, createFileWHook)),
      information_(HookKernel32("GetFileInformationByHandle", InformationAsWindows, informationHook)),
      informationEx_(HookKernel32("GetFileInformationByHandleEx", InformationExAsWindows, informationExHook)) {}

LinksShowAsLinks::~LinksShowAsLinks() {
  informationEx_.reset();
  information_.reset();
  createFileW_.reset();
  createFile_.reset();
  linkHandles.clear();
}

FilesOpenByIdAnywhere::FilesOpenByIdAnywhere(std::vector<std::wstring> names)
    : openById_(HookKernel32("OpenFileById", OpenByIdAsWindows, openByIdHook)) {
  namesById = std::move(names);
}

FilesOpenByIdAnywhere::~FilesOpenByIdAnywhere() {
  openById_.reset();
  namesById.clear();
}

std::mutex& RenameMoment() {
  static std::mutex moment;
  return moment;
}

PosixRenamesReplaceHeldFiles::PosixRenamesReplaceHeldFiles()
    : setInformation_(std::make_unique<ImportHook>("kernel32.dll", "SetFileInformationByHandle",
                                                   reinterpret_cast<void*>(SetFileInformationWithPosixRenames))) {
  posixHook = setInformation_.get();
  posixRenames = 0;
}

PosixRenamesReplaceHeldFiles::~PosixRenamesReplaceHeldFiles() {
  setInformation_.reset();
  posixHook = nullptr;
}

int PosixRenamesReplaceHeldFiles::Made() const {
  return posixRenames;
}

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
