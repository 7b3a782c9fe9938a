// PendingFile: created exclusively beside its target, put in place by a rename through its
// handle, or deleted through it; every name checked around the rename.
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
static_assert(kReplaceAttempts >= 2, "the replace is tried again once a read-only attribute is lifted");
static_assert((kReplaceAttempts - 1) * kReplaceRetryDelayMs <= kReplaceWaitBudgetMs,
              "the waits between attempts stay within the budget");

// What the new file takes over from the old one. Read-only is not among them: the engine's own
// tool must be able to save the file it configures.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Whether a replace that failed with error may pass when tried again a moment later: another
// program holding the file passes (Windows refuses to replace a file that is open, with a
// sharing violation or access denied), a read-only target does not.
bool MayPassOnRetry(DWORD error, bool targetResists) {
  if (error == ERROR_SHARING_VIOLATION) return true;
  return error == ERROR_ACCESS_DENIED && !targetResists;
}

// A leftover under the copy's name is never reused: it may be a link to a file elsewhere, or
// carry attributes. When it cannot be removed, creating the copy fails and says so. Where the
// system cannot name the folder, a copy made there could be neither put in place nor removed.
ExactPath WithoutLeftover(const HeldFolder& folder, ExactPath path) {
  if (!folder.SystemCanName()) Raise<EFCreateError>(path.Ansi());
  folder.RemoveLeftover(path);
  return path;
}

// The old file held for the rename, for reading and shared for delete only, from before its last
// check on: no other program can write it in place, nor save over it by a rename, while it is
// held, and a system that renames over a held file puts the copy in place without letting go of
// it. None when what opens is not the old file.
FileHandle HoldOldFile(const ExactPath& target, const FileMarks& oldMarks) {
  FileHandle held(::CreateFileW(target.Literal().c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (held && SameFile(MarksLike(held.Get(), oldMarks), oldMarks) != Sameness::Same) held.Reset();
  return held;
}

}  // namespace

// The old file's read-only attribute, taken off only when Windows refuses to replace the file
// for it (files copied from a CD are read-only), and given back to the file itself, found by its
// identity, wherever it keeps a name: the old name when the replace fails, another hard link when
// it passes. A system that replaces a read-only file (Wine run as root) never has it lifted, so
// no other name of the file ever loses it there.
class PendingFile::ReadOnlyLift {
 public:
  ReadOnlyLift(const HeldFolder& folder, const ExactPath& target, const std::optional<EntryState>& old,
               const FileMarks& oldMarks)
      : folder_(folder), target_(target), old_(old), oldMarks_(oldMarks) {}
  ReadOnlyLift(const ReadOnlyLift&) = delete;
  ReadOnlyLift& operator=(const ReadOnlyLift&) = delete;
  // Unless told that the replace passed, the attribute goes back: no error path can forget it.
  ~ReadOnlyLift() { PutBack(); }

  // Whether the target still resists a replace for its attribute.
  bool Resists() const { return old_ && (old_->attributes & FILE_ATTRIBUTE_READONLY) && !lifted_; }

  // Lifts the attribute off the file under the target's name, once, and only when that is the
  // very file that was read: another program's file put there keeps its own. Only a file that its
  // index can find again, to have the attribute back, loses it. True when lifted now.
  bool Lift() noexcept {
    if (!Resists() || tried_ || !IndexIn(oldMarks_)) return false;
    tried_ = true;
    // Attribute access goes through a handle of its own, which Windows lets coexist with any
    // other; it is closed before the replace, which no open handle on the target allows.
    const FileHandle entry = OpenEntry(target_, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
    if (!entry || !IsOldFile(entry.Get())) return false;
    lifted_ = SetAttributes(entry.Get(), old_->attributes & ~FILE_ATTRIBUTE_READONLY);
    return lifted_;
  }

  void Replaced() noexcept { replaced_ = true; }

 private:
  bool IsOldFile(HANDLE entry) const noexcept {
    return folder_.Places(entry, target_) && SameFile(MarksLike(entry, oldMarks_), oldMarks_) == Sameness::Same;
  }

  void PutBack() noexcept {
    if (!lifted_ || (replaced_ && old_->links < 2)) return;
    const FileHandle file = OpenById(folder_.Handle(), oldMarks_, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
    if (file) SetAttributes(file.Get(), old_->attributes);
  }

  const HeldFolder& folder_;
  const ExactPath& target_;
  const std::optional<EntryState> old_;
  const FileMarks oldMarks_;
  bool tried_ = false;
  bool lifted_ = false;
  bool replaced_ = false;
};

PendingFile::PendingFile(const HeldFolder& folder, const ExactPath& target, std::string_view suffix)
    : folder_(folder),
      target_(target),
      path_(WithoutLeftover(folder, target + suffix)),
      stream_(path_, FileMode::CreateNew) {
  // The copy is made through the folder's name, which lands wherever that name leads now: a
  // folder swapped for a link to another one since the run began takes the copy there.
  if (!folder_.Places(stream_.Handle(), path_)) {
    MarkForDeletion(stream_.Handle());
    Raise<EFCreateError>(path_.Ansi());
  }
}

PendingFile::~PendingFile() {
  if (!committed_) MarkForDeletion(stream_.Handle());
}

void PendingFile::Replace(TFileStream& old) {
  // A rename carries no data to the disk: without this a crash could leave the new name on an
  // empty file.
  stream_.Flush();
  // The old file's identities were taken when it was opened, and cannot have changed since.
  const FileMarks oldMarks = old.Marks(Index::Wanted);
  const std::optional<EntryState> oldState = StateOf(old.Handle());
  // Best effort: a file system that keeps no such attributes takes the copy as it is.
  if (oldState) SetAttributes(stream_.Handle(), oldState->attributes & kKeptAttributes);
  ReadOnlyLift readOnly(folder_, target_, oldState, oldMarks);
  RenameIntoPlace(readOnly, &oldMarks, &old);
  old.Close();
}

void PendingFile::PutInPlace() {
  stream_.Flush();
  std::optional<EntryState> standing;
  FileMarks standingMarks;
  {
    // Closed before the rename: Windows replaces no file that a handle has open.
    const FileHandle entry = OpenEntry(target_, FILE_READ_ATTRIBUTES);
    if (entry && !IsNameSurrogate(entry.Get()) && folder_.Places(entry.Get(), target_)) {
      const std::optional<EntryState> state = StateOf(entry.Get());
      if (state && state->links == 1) {
        standing = state;
        standingMarks = MarksOf(entry.Get(), Index::Wanted);
      }
    }
  }
  ReadOnlyLift readOnly(folder_, target_, standing, standingMarks);
  RenameIntoPlace(readOnly, nullptr, nullptr);
}

bool PendingFile::RenameWhileHeld(TFileStream* old, const FileMarks& oldMarks) {
  // Held by the handle it was read through or, once that was let go for a plain rename, by a hold
  // of its own: no save can land between the check and the rename.
  const bool readHandleHolds = old != nullptr && old->IsOpen();
  const FileHandle held = readHandleHolds ? FileHandle() : HoldOldFile(target_, oldMarks);
  if (!readHandleHolds && !held) return false;
  if (!folder_.NameHolds(target_, oldMarks, Proof::ClearSignRefuses)) {
    Raise<EFReplaceError>(target_.Ansi(), ReplaceRefusal::FileChanged);
  }
  return RenameOverHeld(stream_.Handle(), target_);
}

void PendingFile::RenameIntoPlace(ReadOnlyLift& readOnly, const FileMarks* oldMarks, TFileStream* old) {
  // Asked of the copy itself, renamed onto its own name: the systems that refuse such a rename
  // refuse it outright, and are spared a check that could only be made again.
  const bool heldRenames = oldMarks != nullptr && RenameOverHeld(stream_.Handle(), path_);
  for (int attempt = 1;; ++attempt) {
    // Once the old file is let go, another program may save it anew (its save would be lost
    // under the copy); at any time it may put another file under either name (which the rename
    // would then put in place). Checked again before every attempt, since the waits are for such
    // programs.
    if (!folder_.NameHolds(path_, stream_.Marks(), Proof::Required)) {
      Raise<EFReplaceError>(target_.Ansi(), ReplaceRefusal::CopyChanged);
    }
    if (heldRenames && RenameWhileHeld(old, *oldMarks)) break;
    // A plain rename replaces no open file: the old file is let go first, and its name checked
    // last, its check's own handle keeping saves out until a moment before the rename.
    if (old != nullptr) old->Close();
    if (oldMarks != nullptr && !folder_.NameHolds(target_, *oldMarks, Proof::ClearSignRefuses)) {
      Raise<EFReplaceError>(target_.Ansi(), ReplaceRefusal::FileChanged);
    }
    if (RenameOver(stream_.Handle(), target_)) break;
    const DWORD error = ::GetLastError();
    // Windows refuses to replace a read-only file with access denied.
    if (error == ERROR_ACCESS_DENIED && readOnly.Lift()) continue;
    if (!MayPassOnRetry(error, readOnly.Resists()) || attempt >= kReplaceAttempts) {
      Raise<EFReplaceError>(target_.Ansi(), static_cast<std::uint32_t>(error));
    }
    ::Sleep(kReplaceRetryDelayMs);
  }
  committed_ = true;
  readOnly.Replaced();
  // The data was forced out before; this carries the new name after it. The file is whole and in
  // place either way, and the file system writes the change of name out on its own soon after,
  // so a failure here is no reason to call the replace failed.
  ::FlushFileBuffers(stream_.Handle());
  // The rename acted on whatever the copy's name held at that moment, in whatever folder the
  // folder's name led to.
  const bool inPlace =
      folder_.Places(stream_.Handle(), target_) && folder_.NameHolds(target_, stream_.Marks(), Proof::Required);
  if (!inPlace) Raise<EFReplaceError>(target_.Ansi(), ReplaceRefusal::CopyChanged);
}

}  // namespace rtl
