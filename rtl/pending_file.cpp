// PendingFile: created exclusively, put in place by a rename through its handle, or deleted through it.
#include "rtl/pending_file.h"

#include <optional>

#include "rtl/errors.h"
#include "rtl/file_entry.h"

namespace rtl {
namespace {

// Virus scanners and indexers hold a freshly written file for a moment; waiting a little for
// them is what keeps a run from failing for no lasting reason. About a second in all.
constexpr int kReplaceAttempts = 10;
constexpr DWORD kReplaceRetryDelayMs = 100;
constexpr DWORD kReplaceWaitBudgetMs = 1000;
static_assert(kReplaceAttempts >= 1, "the replace is tried at least once");
static_assert((kReplaceAttempts - 1) * kReplaceRetryDelayMs <= kReplaceWaitBudgetMs,
              "the waits between attempts stay within the budget");

// What the new file takes over from the old one. Read-only is not among them: the engine's own
// tool must be able to save the file it configures.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Whether a replace that failed with error may pass when tried again a moment later: another
// program holding the file passes (Windows refuses to replace a file that is open, with a
// sharing violation or access denied), a read-only target does not.
bool MayPassOnRetry(DWORD error, bool targetReadOnly) {
  if (error == ERROR_SHARING_VIOLATION) return true;
  return error == ERROR_ACCESS_DENIED && !targetReadOnly;
}

// The old file's read-only attribute, taken off so that the copy can replace it (files copied
// from a CD are read-only) and given back to the file itself, found by its identity, wherever
// it keeps a name: the old name when the replace failed, another hard link when it passed.
class ReadOnlyLift {
 public:
  ReadOnlyLift(const std::string& target, const BY_HANDLE_FILE_INFORMATION& old) : old_(old) {
    if (!(old.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) return;
    // Attribute access goes through a second handle, since the first keeps everybody from the
    // file's data but not from its attributes; it must be open on the very file that was read.
    const FileHandle entry = OpenEntry(target, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
    if (!entry || !IsOwnEntry(target, entry.Get()) || IdentityOf(entry.Get()) != Identity()) return;
    lifted_ = SetAttributes(entry.Get(), old.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
    if (lifted_) folder_ = OpenFolderOf(target);
  }
  ReadOnlyLift(const ReadOnlyLift&) = delete;
  ReadOnlyLift& operator=(const ReadOnlyLift&) = delete;

  // Whether the target still resists a replace.
  bool TargetReadOnly() const { return (old_.dwFileAttributes & FILE_ATTRIBUTE_READONLY) && !lifted_; }

  // After a replace that failed, or one that passed over a file that lives on under another name.
  void PutBack(bool replaced) noexcept {
    if (!lifted_ || (replaced && old_.nNumberOfLinks < 2)) return;
    const FileHandle file = OpenById(folder_.Get(), Identity(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
    if (file) SetAttributes(file.Get(), old_.dwFileAttributes);
  }

 private:
  FileIdentity Identity() const { return IdentityOf(old_); }

  BY_HANDLE_FILE_INFORMATION old_;
  bool lifted_ = false;
  FileHandle folder_;  // the hint to the volume for opening the file by its identity
};

}  // namespace

PendingFile::PendingFile(const std::string& path) : path_(path), stream_(path, FileMode::CreateNew) {}

PendingFile::~PendingFile() {
  if (!committed_) MarkForDeletion(stream_.Handle());
}

void PendingFile::Replace(TFileStream& old, const std::string& target) {
  // A rename carries no data to the disk: without this a crash could leave the new name on an
  // empty file.
  stream_.Flush();
  BY_HANDLE_FILE_INFORMATION oldInfo{};
  const bool oldKnown = ::GetFileInformationByHandle(old.Handle(), &oldInfo) != FALSE;
  // Best effort: a file system that keeps no such attributes takes the copy as it is.
  if (oldKnown) SetAttributes(stream_.Handle(), oldInfo.dwFileAttributes & kKeptAttributes);
  std::optional<ReadOnlyLift> readOnly;
  if (oldKnown) readOnly.emplace(target, oldInfo);
  old.Close();

  if (!IsOwnEntry(path_, stream_.Handle())) {
    if (readOnly) readOnly->PutBack(false);
    Raise<EFReplaceError>(target);
  }
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 1; attempt <= kReplaceAttempts; ++attempt) {
    if (RenameOver(stream_.Handle(), target)) break;
    error = ::GetLastError();
    const bool targetReadOnly = readOnly && readOnly->TargetReadOnly();
    if (!MayPassOnRetry(error, targetReadOnly) || attempt == kReplaceAttempts) {
      if (readOnly) readOnly->PutBack(false);
      Raise<EFReplaceError>(target, static_cast<std::uint32_t>(error));
    }
    ::Sleep(kReplaceRetryDelayMs);
  }
  committed_ = true;
  // The data was forced out before; this carries the new name after it. The file is whole and in
  // place either way, and the file system writes the change of name out on its own soon after,
  // so a failure here is no reason to call the replace failed.
  ::FlushFileBuffers(stream_.Handle());
  if (readOnly) readOnly->PutBack(true);
  // The rename acted on whatever the name of the copy held at that moment.
  if (!IsOwnEntry(target, stream_.Handle())) Raise<EFReplaceError>(target);
}

}  // namespace rtl
