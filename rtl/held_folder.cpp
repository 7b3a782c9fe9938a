// HeldFolder: the run's folder by its handle, and the checks that a name in it is what it seems.
#include "rtl/held_folder.h"

#include "rtl/errors.h"

namespace rtl {
namespace {

// Listing access takes part in sharing, so that without delete sharing the folder cannot be
// renamed or removed while it is held; where that is refused (another program holds it for a
// rename, or listing is not allowed) the folder is held for its attributes only, which every
// program may share.
FileHandle OpenFolder(const ExactPath& path) {
  FileHandle folder(::CreateFileW(path.Literal().c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (folder) return folder;
  return OpenEntry(path, FILE_READ_ATTRIBUTES);
}

}  // namespace

HeldFolder::HeldFolder(ExactPath path) : path_(std::move(path)), handle_(OpenFolder(path_)) {
  if (!handle_) Raise<EFOpenError>(path_.Ansi());
  id_ = IdentityOf(handle_.Get());
  finalPath_ = FinalPathOf(handle_.Get());
  // A handle just opened is no invalid one, but for a file system that cannot name what it opened.
  nameable_ = !finalPath_.empty() || ::GetLastError() != ERROR_INVALID_HANDLE;
}

bool HeldFolder::IsThisFolder(HANDLE folder) const noexcept {
  const auto id = IdentityOf(folder);
  if (id && id_) {
    if (*id != *id_) return false;
    // Every tmpfs has volume serial 0 under Wine: the same index may be another file system's.
    if (id->volume != 0) return true;
  }
  // The final paths are compared only as the system spells a folder's own: Wine drops a trailing
  // space of a folder's name there, but not in the final path of a file inside it. The system
  // spells one folder's final path the same way every time, and a host's two folders may differ
  // only by case: they are compared exactly.
  const std::wstring finalPath = FinalPathOf(folder);
  if (!finalPath.empty() && !finalPath_.empty()) return finalPath == finalPath_;
  return true;
}

bool HeldFolder::IsAtItsPath() const noexcept {
  const FileHandle named = OpenEntry(path_, FILE_READ_ATTRIBUTES);
  return named && IsThisFolder(named.Get());
}

bool HeldFolder::Places(HANDLE entry, const ExactPath& path) const noexcept {
  const Placement placement = PlacementOf(entry);
  if (!placement.known) return finalPath_.empty();
  // Another name is a link in this folder, wherever it leads.
  if (!SameName(placement.name, path.Name())) return false;
  return placement.folder && IsThisFolder(placement.folder.Get());
}

bool HeldFolder::IsNoOtherSpelling(const FileMarks& marks, const ExactPath& path) const {
  if (!marks.index) return true;
  const Spellings listed = SpellingsOf(handle_.Get(), path.Name(), *marks.index);
  // A host lists a link by its own index or by what it leads to: either way the entry is listed
  // under a spelling that was not asked for, beside the asked one or beside another one.
  return listed.othersOfFile == 0 || (!listed.nameListed && listed.othersOfFile == 1);
}

bool HeldFolder::NameHolds(const ExactPath& path, const FileMarks& marks, Proof proof) const noexcept {
  const FileHandle entry = OpenEntry(path, FILE_READ_ATTRIBUTES);
  if (!entry) {
    // Nothing under the name is a clear sign; a name that cannot be looked at for another reason
    // (a socket, a loop of links) is one only for what the run made itself.
    const DWORD error = ::GetLastError();
    return proof == Proof::ClearSignRefuses && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
  }
  if (!IsDiskFile(entry.Get()) || IsNameSurrogate(entry.Get()) || !Places(entry.Get(), path)) return false;
  const FileMarks found = MarksLike(entry.Get(), marks);
  // A file written to or resized since the marks were taken is no longer the file they describe.
  if (!Unchanged(marks, found)) return false;
  return SameFile(marks, found) == Sameness::Same || proof == Proof::ClearSignRefuses;
}

std::optional<TFileStream> HeldFolder::TryOpenOwnFile(const ExactPath& path) const {
  std::optional<TFileStream> file = TFileStream::TryOpen(path, FileMode::OpenReadExclusive);
  if (!file) return file;
  // The open itself follows a link; what it reached must be this folder's file under this name,
  // known by some mark, and the name must hold no other file.
  // The 64-bit index is what the folder's listing tells its spellings by.
  const FileMarks marks = file->Marks(Index::Wanted);
  if (!marks.Known() || !Places(file->Handle(), path) || !IsNoOtherSpelling(marks, path) ||
      !NameHolds(path, marks, Proof::ClearSignRefuses)) {
    Raise<EFOpenError>(path.Ansi());
  }
  return file;
}

TFileStream HeldFolder::OpenOwnFile(const ExactPath& path) const {
  std::optional<TFileStream> file = TryOpenOwnFile(path);
  if (!file) Raise<EFOpenError>(path.Ansi());
  return std::move(*file);
}

void HeldFolder::RemoveLeftover(const ExactPath& path) const noexcept {
  const FileHandle entry(::CreateFileW(path.Literal().c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0,
                                       nullptr, OPEN_EXISTING,
                                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!entry) return;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(entry.Get(), &info)) return;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return;
  // Deleting through a name that the system resolved elsewhere would delete the file it leads
  // to. A link in the folder itself, opened as a link, goes as a link.
  if (!Places(entry.Get(), path)) return;
  if (MarkForDeletion(entry.Get())) return;
  // A read-only entry can be deleted only once the attribute is off.
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) return;
  if (!SetAttributes(entry.Get(), FILE_ATTRIBUTE_NORMAL)) return;
  const bool marked = MarkForDeletion(entry.Get());
  // Further hard links share the attributes: they keep theirs.
  if (!marked || info.nNumberOfLinks > 1) SetAttributes(entry.Get(), info.dwFileAttributes);
}

}  // namespace rtl
