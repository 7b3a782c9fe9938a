// Directory entries through their handles: where one is, its attributes, deleting and renaming it.
#include "rtl/file_entry.h"

#include <vector>

#include "rtl/handles.h"
#include "rtl/text_codec.h"

namespace rtl {
namespace {

std::wstring FinalPath(HANDLE handle) {
  std::wstring path(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length + 1);
  }
}

// The native form of a full Win32 path, which a rename by handle takes on every system: a
// relative name there would be taken from the working directory by some, and from the file's
// own folder by others.
std::wstring NativePath(const std::string& path) {
  const std::wstring wide = Decode(path, CP_ACP);
  if (wide.rfind(L"\\\\?\\", 0) == 0) return L"\\??\\" + wide.substr(4);
  if (wide.rfind(L"\\\\", 0) == 0) return L"\\??\\UNC\\" + wide.substr(2);
  return L"\\??\\" + wide;
}

}  // namespace

bool IsAtItsOwnPath(HANDLE entry, const std::string& path) noexcept {
  const auto separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return false;
  const FileHandle folder(::CreateFileA(path.substr(0, separator + 1).c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder) return false;
  std::wstring expected = FinalPath(folder.Get());
  const std::wstring actual = FinalPath(entry);
  if (expected.empty() || actual.empty()) return false;
  if (expected.back() != L'\\') expected += L'\\';
  expected += Decode(path.substr(separator + 1), CP_ACP);
  return ::CompareStringOrdinal(expected.c_str(), static_cast<int>(expected.size()), actual.c_str(),
                                static_cast<int>(actual.size()), TRUE) == CSTR_EQUAL;
}

bool SetAttributes(HANDLE entry, DWORD attributes) noexcept {
  FILE_BASIC_INFO basic{};  // zero times: left as they are
  basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
  return ::SetFileInformationByHandle(entry, FileBasicInfo, &basic, sizeof basic) != FALSE;
}

bool MarkForDeletion(HANDLE entry) noexcept {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return ::SetFileInformationByHandle(entry, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

bool RenameOver(HANDLE entry, const std::string& target) noexcept {
  const std::wstring name = NativePath(target);
  const std::size_t nameBytes = name.size() * sizeof(wchar_t);
  // The name runs on past the structure's one-character array, with a terminator behind it.
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(nameBytes);
  name.copy(rename->FileName, name.size());
  return ::SetFileInformationByHandle(entry, FileRenameInfo, rename, static_cast<DWORD>(buffer.size())) != FALSE;
}

void RemoveFileEntry(const std::string& path) noexcept {
  FileHandle entry(::CreateFileA(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!entry) return;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(entry.Get(), &info)) return;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return;
  // A link that the system follows in spite of FILE_FLAG_OPEN_REPARSE_POINT (a host file-system
  // link under a compatibility layer) resolves elsewhere: deleting it there would delete the file
  // it points to.
  if (!IsAtItsOwnPath(entry.Get(), path)) return;
  if (MarkForDeletion(entry.Get())) return;
  // A read-only entry can be deleted only once the attribute is off.
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) return;
  if (!SetAttributes(entry.Get(), FILE_ATTRIBUTE_NORMAL)) return;
  const bool marked = MarkForDeletion(entry.Get());
  // Further hard links share the attributes: they keep theirs.
  if (!marked || info.nNumberOfLinks > 1) SetAttributes(entry.Get(), info.dwFileAttributes);
}

}  // namespace rtl
