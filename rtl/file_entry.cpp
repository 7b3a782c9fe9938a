// Directory entries through their handles: which file a name holds, attributes, delete, rename.
#include "rtl/file_entry.h"

#include <vector>

#include "rtl/text_codec.h"
#include "rtl/wide_text.h"

namespace rtl {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::wstring FinalPath(HANDLE handle) {
  return ReadWideText(
      [handle](wchar_t* buffer, DWORD size) { return ::GetFinalPathNameByHandleW(handle, buffer, size, 0); });
}

// The \\?\ form of a full Win32 path, which the system takes as it stands: a folder whose name
// ends in a space or a dot keeps it.
std::wstring LiteralPath(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\", 0) == 0) return path;
  if (path.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + path.substr(2);
  return L"\\\\?\\" + path;
}

// The native form of a full Win32 path, which a rename by handle takes on every system: a
// relative name there would be taken from the working directory by some, and from the file's
// own folder by others.
std::wstring NativePath(const std::string& path) {
  return L"\\??\\" + LiteralPath(Decode(path, CP_ACP)).substr(4);
}

FileHandle OpenLiteral(const std::wstring& path, DWORD access) noexcept {
  return FileHandle(::CreateFileW(LiteralPath(path).c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// A symbolic link, a mount point or any other entry that stands for a name elsewhere. Other
// reparse points (a deduplicated or cloud file, say) are the file's own data.
bool IsNameSurrogate(HANDLE entry) noexcept {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (::GetFileInformationByHandleEx(entry, FileAttributeTagInfo, &tag, sizeof tag)) {
    return (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(tag.ReparseTag);
  }
  // Without the tag, a reparse point of unknown kind is taken for a link.
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileInformationByHandle(entry, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Whether the system places the open entry in the folder of path, told by the two folders'
// identities. A system that resolves a link on opening even when asked not to (Wine, for a link
// of its host's file system) shows the link's target there, in its own folder; Windows shows
// the entry where it was opened.
bool LiesInFolderOf(HANDLE entry, const std::string& path) noexcept {
  const std::wstring placed = FinalPath(entry);
  const auto placedEnd = placed.find_last_of(L'\\');
  if (placedEnd == std::wstring::npos) return true;
  const FileHandle placedFolder = OpenLiteral(placed.substr(0, placedEnd + 1), FILE_READ_ATTRIBUTES);
  const FileHandle wantedFolder = OpenFolderOf(path);
  if (!placedFolder || !wantedFolder) return true;
  const auto placedId = IdentityOf(placedFolder.Get());
  const auto wantedId = IdentityOf(wantedFolder.Get());
  return !placedId || !wantedId || *placedId == *wantedId;
}

}  // namespace

std::optional<FileIdentity> IdentityOf(HANDLE file) noexcept {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) return std::nullopt;
  return IdentityOf(info);
}

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& information) noexcept {
  return {information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
}

FileHandle OpenFolderOf(const std::string& path) noexcept {
  const std::wstring wide = Decode(path, CP_ACP);
  const auto separator = wide.find_last_of(L'\\');
  if (separator == std::wstring::npos) return FileHandle();
  return OpenLiteral(wide.substr(0, separator + 1), FILE_READ_ATTRIBUTES);
}

FileHandle OpenEntry(const std::string& path, DWORD access) noexcept {
  return FileHandle(::CreateFileA(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

FileHandle OpenById(HANDLE volumeHint, const FileIdentity& id, DWORD access) noexcept {
  FILE_ID_DESCRIPTOR descriptor{};
  descriptor.dwSize = sizeof descriptor;
  descriptor.Type = FileIdType;
  descriptor.FileId.HighPart = static_cast<LONG>(id.indexHigh);
  descriptor.FileId.LowPart = id.indexLow;
  FileHandle file(::OpenFileById(volumeHint, &descriptor, access, kShareAll, nullptr, FILE_FLAG_BACKUP_SEMANTICS));
  // The index is unique only within its volume.
  const auto found = file ? IdentityOf(file.Get()) : std::nullopt;
  if (found && *found != id) file.Reset();
  return file;
}

bool IsOwnEntry(const std::string& path, HANDLE file) noexcept {
  const FileHandle entry = OpenEntry(path, FILE_READ_ATTRIBUTES);
  if (!entry) {
    // Nothing under the name is a clear sign; a name that cannot be looked at for another reason
    // is none.
    const DWORD error = ::GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
  }
  if (IsNameSurrogate(entry.Get())) return false;
  const auto entryId = IdentityOf(entry.Get());
  const auto fileId = IdentityOf(file);
  if (entryId && fileId && *entryId != *fileId) return false;
  return LiesInFolderOf(entry.Get(), path);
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
  const FileHandle entry(::CreateFileA(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                       nullptr));
  if (!entry) return;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(entry.Get(), &info)) return;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return;
  // Deleting through a name that the system resolved into another folder would delete the file
  // it leads to there. A link in the folder itself, opened as a link, goes as a link.
  if (!LiesInFolderOf(entry.Get(), path)) return;
  if (MarkForDeletion(entry.Get())) return;
  // A read-only entry can be deleted only once the attribute is off.
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) return;
  if (!SetAttributes(entry.Get(), FILE_ATTRIBUTE_NORMAL)) return;
  const bool marked = MarkForDeletion(entry.Get());
  // Further hard links share the attributes: they keep theirs.
  if (!marked || info.nNumberOfLinks > 1) SetAttributes(entry.Get(), info.dwFileAttributes);
}

}  // namespace rtl
