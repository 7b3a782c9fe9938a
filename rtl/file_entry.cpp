// Directory entries through their handles: identities and marks, placement, attributes, delete, rename.
#include "rtl/file_entry.h"

#include <winternl.h>

#include <cstring>
#include <vector>

#include "rtl/wide_text.h"

namespace rtl {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

FileHandle OpenLiteral(const std::wstring& literal, DWORD access) noexcept {
  return FileHandle(::CreateFileW(literal.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

std::int64_t Ticks(const LARGE_INTEGER& time) {
  return time.QuadPart;
}

// FileIdInfo of FILE_INFO_BY_HANDLE_CLASS, Windows 8 and later; earlier systems refuse it.
constexpr auto kFileIdInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);
static_assert(sizeof(LongFileIdentity) == 24, "laid out as the system's FILE_ID_INFO");

std::optional<LongFileIdentity> LongIdentityOf(HANDLE file) noexcept {
  LongFileIdentity longId{};
  if (!::GetFileInformationByHandleEx(file, kFileIdInfo, &longId, sizeof longId)) return std::nullopt;
  return longId;
}

std::uint64_t IndexOf(const FileIdentity& id) {
  return (static_cast<std::uint64_t>(id.indexHigh) << 32) | id.indexLow;
}

// The index that GetFileInformationByHandle tells, asked alone: the system's call for it asks the
// volume's serial number too, which costs Wine a call to its mount manager.
std::optional<std::uint64_t> IndexOf(HANDLE file) noexcept {
  IO_STATUS_BLOCK io{};
  FILE_INTERNAL_INFORMATION internal{};
  if (NT_SUCCESS(::NtQueryInformationFile(file, &io, &internal, sizeof internal, FileInternalInformation))) {
    return static_cast<std::uint64_t>(internal.IndexNumber.QuadPart);
  }
  const auto id = IdentityOf(file);
  return id ? std::optional(IndexOf(*id)) : std::nullopt;
}

void TakeIndex(HANDLE file, FileMarks& marks) noexcept {
  marks.index = marks.id ? std::optional(IndexOf(*marks.id)) : IndexOf(file);
}

// The times and size, which cost the system little to tell.
void TakeTimesAndSize(HANDLE file, FileMarks& marks) noexcept {
  FILE_BASIC_INFO basic{};
  if (::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) {
    marks.lastWrite = Ticks(basic.LastWriteTime);
    marks.created = Ticks(basic.CreationTime);
  }
  FILE_STANDARD_INFO standard{};
  if (::GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard)) {
    marks.size = Ticks(standard.EndOfFile);
  }
}

// A name as Windows resolves it: a trailing dot or space is dropped.
std::wstring_view Spelling(std::wstring_view name) {
  const std::size_t end = name.find_last_not_of(L". ");
  return name.substr(0, end == std::wstring_view::npos ? 0 : end + 1);
}

// FileRenameInfoEx and its flags, Windows 10 1709 and later, which the headers of the oldest
// system the program runs on lack; earlier systems refuse the class.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kReplaceIfExists = 0x1;
constexpr DWORD kPosixSemantics = 0x2;

// flags stand where ReplaceIfExists does, in the first four bytes, as the Ex class takes them.
bool Rename(HANDLE entry, const ExactPath& target, FILE_INFO_BY_HANDLE_CLASS kind, DWORD flags) noexcept {
  // A relative name would be taken from the working directory by some systems, and from the
  // file's own folder by others: the native form names the same entry on all.
  const std::wstring name = target.Native();
  const std::size_t nameBytes = name.size() * sizeof(wchar_t);
  // The name runs on past the structure's one-character array, with a terminator behind it.
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  std::memcpy(rename, &flags, sizeof flags);
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(nameBytes);
  name.copy(rename->FileName, name.size());
  return ::SetFileInformationByHandle(entry, kind, rename, static_cast<DWORD>(buffer.size())) != FALSE;
}

}  // namespace

std::optional<FileIdentity> IdentityOf(HANDLE file) noexcept {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

FileMarks MarksOf(HANDLE file, Index index) noexcept {
  FileMarks marks;
  marks.longId = LongIdentityOf(file);
  // Where both are told, the 128-bit identity decides alone.
  if (!marks.longId) marks.id = IdentityOf(file);
  if (index == Index::Wanted) TakeIndex(file, marks);
  TakeTimesAndSize(file, marks);
  return marks;
}

FileMarks MarksLike(HANDLE file, const FileMarks& like) noexcept {
  FileMarks marks;
  if (like.longId) marks.longId = LongIdentityOf(file);
  if (like.id && !marks.longId) marks.id = IdentityOf(file);
  TakeTimesAndSize(file, marks);
  return marks;
}

FileMarks MarksAgain(HANDLE file, const FileMarks& earlier, Index index) noexcept {
  FileMarks marks = earlier;
  if (index == Index::Wanted && !marks.index) TakeIndex(file, marks);
  TakeTimesAndSize(file, marks);
  return marks;
}

std::optional<std::uint64_t> IndexIn(const FileMarks& marks) noexcept {
  if (marks.index) return marks.index;
  if (marks.id) return IndexOf(*marks.id);
  return std::nullopt;
}

std::optional<EntryState> StateOf(HANDLE file) noexcept {
  FILE_BASIC_INFO basic{};
  FILE_STANDARD_INFO standard{};
  if (::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) &&
      ::GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard)) {
    return EntryState{basic.FileAttributes, standard.NumberOfLinks};
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) return std::nullopt;
  return EntryState{info.dwFileAttributes, info.nNumberOfLinks};
}

Sameness SameFile(const FileMarks& a, const FileMarks& b) noexcept {
  if (a.longId && b.longId) return *a.longId == *b.longId ? Sameness::Same : Sameness::Different;
  if (a.id && b.id) return *a.id == *b.id ? Sameness::Same : Sameness::Different;
  // One file system answered the 128-bit identity and the other did not: two files.
  if (a.longId || b.longId) return Sameness::Different;
  if (a.lastWrite && b.lastWrite && a.created && b.created && a.size && b.size) {
    const bool same = *a.lastWrite == *b.lastWrite && *a.created == *b.created && *a.size == *b.size;
    return same ? Sameness::Same : Sameness::Different;
  }
  return Sameness::Unknown;
}

bool Unchanged(const FileMarks& a, const FileMarks& b) noexcept {
  if (SameFile(a, b) == Sameness::Different) return false;
  if (a.lastWrite && b.lastWrite && *a.lastWrite != *b.lastWrite) return false;
  return !(a.size && b.size && *a.size != *b.size);
}

FileHandle OpenEntry(const ExactPath& path, DWORD access) noexcept {
  return OpenLiteral(path.Literal(), access);
}

FileHandle OpenById(HANDLE volumeHint, const FileMarks& marks, DWORD access) noexcept {
  const std::optional<std::uint64_t> index = IndexIn(marks);
  if (!index) return FileHandle();
  FILE_ID_DESCRIPTOR descriptor{};
  descriptor.dwSize = sizeof descriptor;
  descriptor.Type = FileIdType;
  descriptor.FileId.QuadPart = static_cast<LONGLONG>(*index);
  FileHandle file(::OpenFileById(volumeHint, &descriptor, access, kShareAll, nullptr, FILE_FLAG_BACKUP_SEMANTICS));
  // The index is unique only within its volume: what opened may be another volume's file.
  if (file && SameFile(MarksLike(file.Get(), marks), marks) != Sameness::Same) file.Reset();
  return file;
}

bool IsDiskFile(HANDLE entry) noexcept {
  if (::GetFileType(entry) != FILE_TYPE_DISK) return false;
  FILE_BASIC_INFO basic{};
  if (::GetFileInformationByHandleEx(entry, FileBasicInfo, &basic, sizeof basic)) {
    return !(basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  return !::GetFileInformationByHandle(entry, &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsNameSurrogate(HANDLE entry) noexcept {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (::GetFileInformationByHandleEx(entry, FileAttributeTagInfo, &tag, sizeof tag)) {
    return (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(tag.ReparseTag);
  }
  // Without the tag, a reparse point of unknown kind is taken for a link.
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileInformationByHandle(entry, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::wstring FinalPathOf(HANDLE entry) {
  return ReadWideText(
      [entry](wchar_t* buffer, DWORD size) { return ::GetFinalPathNameByHandleW(entry, buffer, size, 0); });
}

Placement PlacementOf(HANDLE entry) noexcept {
  Placement placement;
  const std::wstring placed = FinalPathOf(entry);
  const auto separator = placed.find_last_of(L'\\');
  if (separator == std::wstring::npos) return placement;
  placement.known = true;
  placement.name = placed.substr(separator + 1);
  placement.folder = OpenLiteral(placed.substr(0, separator + 1), FILE_READ_ATTRIBUTES);
  return placement;
}

Spellings SpellingsOf(HANDLE folder, std::wstring_view name, std::uint64_t fileIndex) {
  Spellings found;
  const auto index = static_cast<LONGLONG>(fileIndex);
  // A few dozen names at a time; each record runs on to the next's offset.
  alignas(LONGLONG) BYTE bytes[4096];
  for (auto kind = FileIdBothDirectoryRestartInfo;; kind = FileIdBothDirectoryInfo) {
    if (!::GetFileInformationByHandleEx(folder, kind, bytes, sizeof bytes)) return found;
    for (DWORD offset = 0;;) {
      const auto* record = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes + offset);
      const std::wstring_view listed(record->FileName, record->FileNameLength / sizeof(wchar_t));
      if (listed == name) {
        found.nameListed = true;
      } else if (record->FileId.QuadPart == index && SameName(Spelling(listed), Spelling(name))) {
        ++found.othersOfFile;
      }
      if (record->NextEntryOffset == 0) break;
      offset += record->NextEntryOffset;
    }
  }
}

bool SameName(std::wstring_view a, std::wstring_view b) noexcept {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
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

bool RenameOver(HANDLE entry, const ExactPath& target) noexcept {
  return Rename(entry, target, FileRenameInfo, TRUE);
}

bool RenameOverHeld(HANDLE entry, const ExactPath& target) noexcept {
  return Rename(entry, target, kFileRenameInfoEx, kReplaceIfExists | kPosixSemantics);
}

}  // namespace rtl
