// PatchCfgValue: locate the value, splice the copy, put it in place.
//
// Other programs may act on the folder while the patch runs: the engine's own tool saving the
// file anew, a user of the folder swapping names for links. So the file is searched and copied
// through one handle that nobody else shares, and the copy is held the same way until it has
// taken the file's place; no name is trusted to mean the same file twice.
#include "engine_config/cfg_patch.h"

#include <windows.h>

#include <optional>

#include "engine_config/first_line_search.h"
#include "rtl/errors.h"
#include "rtl/file_entry.h"
#include "rtl/file_exists.h"
#include "rtl/file_stream.h"
#include "rtl/handles.h"
#include "rtl/pending_file.h"
#include "rtl/text_file.h"

namespace engine_config {

namespace {

// The entry's name is followed by its terminator and two more bytes, then by the value.
constexpr std::int64_t kBytesAfterName = 3;

// Virus scanners and indexers hold a freshly written file for a moment; waiting a little for
// them is what keeps a run from failing for no lasting reason. About a second in all.
constexpr int kReplaceAttempts = 10;
constexpr DWORD kReplaceRetryDelayMs = 100;
constexpr DWORD kReplaceWaitBudgetMs = 1000;
static_assert(kReplaceAttempts >= 1, "the replace is tried at least once");
static_assert((kReplaceAttempts - 1) * kReplaceRetryDelayMs <= kReplaceWaitBudgetMs,
              "the waits between attempts stay within the budget");

bool IsReadOnly(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// Whether a replace that failed with error may pass when tried again a moment later: another
// program holding the file passes (Windows refuses to replace a file that is open, with a
// sharing violation or access denied), a read-only file does not.
bool MayPassOnRetry(DWORD error, const std::string& target) {
  if (error == ERROR_SHARING_VIOLATION) return true;
  return error == ERROR_ACCESS_DENIED && !IsReadOnly(target);
}

// Puts the copy in place of target in one step: the target is never missing, and it is either
// the old file or the whole new one.
void MoveIntoPlace(rtl::PendingFile& copy, const std::string& target) {
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 1; attempt <= kReplaceAttempts; ++attempt) {
    error = copy.CommitTo(target);
    if (error == ERROR_SUCCESS) return;
    if (!MayPassOnRetry(error, target) || attempt == kReplaceAttempts) break;
    ::Sleep(kReplaceRetryDelayMs);
  }
  rtl::Raise<rtl::EFReplaceError>(target, static_cast<std::uint32_t>(error));
}

// The value's end is usable only when the line and the file agree on where it is: a CR left out
// of the line before it would make every cut behind it land in the wrong place.
bool LinePositionIsFileOffset(const rtl::LineMatch& match) {
  return match.Found() && match.fileOffset + 1 == match.position;
}

// The file opened for the copy, shared with nobody, or no file when the entry is not in it. While
// another program has the file open, the search through a shared handle says why the copy cannot
// be made (it cannot read the file either, or it finds the entry and the exclusive open fails).
std::optional<rtl::TFileStream> OpenForCopy(const std::string& CfgFileName, const std::string& entryName) {
  std::optional<rtl::TFileStream> source = rtl::TFileStream::TryOpen(CfgFileName, rtl::FileMode::OpenReadExclusive);
  if (!source) {
    rtl::FirstLineReader shared(CfgFileName);
    const bool found = FindEntry(shared, entryName, kBytesAfterName).name.Found();
    shared.Close();
    if (!found) return std::nullopt;
    source.emplace(CfgFileName, rtl::FileMode::OpenReadExclusive);
  }
  // A link in the folder that leads to a file elsewhere would have that file's bytes copied into
  // the folder, where whoever can write there could read them.
  if (!rtl::IsAtItsOwnPath(source->Handle(), CfgFileName)) rtl::Raise<rtl::EFOpenError>(CfgFileName);
  return source;
}

// The old file's identity and attributes, from the handle the copy is made from.
BY_HANDLE_FILE_INFORMATION InformationOf(const rtl::TFileStream& source, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(source.Handle(), &information)) rtl::Raise<rtl::EFOpenError>(path);
  return information;
}

// Clears the old file's read-only attribute through the handle it was read by, so that the copy
// can replace it (files copied from a CD are read-only). Tells whether it did.
bool ClearReadOnly(const rtl::TFileStream& source, const BY_HANDLE_FILE_INFORMATION& old) {
  return (old.dwFileAttributes & FILE_ATTRIBUTE_READONLY) &&
         rtl::SetAttributes(source.Handle(), old.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
}

// Gives the old file its attributes back when the copy never took its place: by name, but only
// onto the very file that was read, since another may stand there by now.
void RestoreAttributes(const std::string& path, const BY_HANDLE_FILE_INFORMATION& old) noexcept {
  const rtl::FileHandle file(::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION now{};
  if (!file || !::GetFileInformationByHandle(file.Get(), &now)) return;
  if (now.dwVolumeSerialNumber != old.dwVolumeSerialNumber || now.nFileIndexHigh != old.nFileIndexHigh ||
      now.nFileIndexLow != old.nFileIndexLow) {
    return;
  }
  rtl::SetAttributes(file.Get(), old.dwFileAttributes);
}

}  // namespace

void PatchCfgValue(const std::string& CfgFileName, const std::string& entryName, const std::string& newValue) {
  if (!rtl::FileExists(CfgFileName)) return;
  std::optional<rtl::TFileStream> source = OpenForCopy(CfgFileName, entryName);
  if (!source) return;
  // The value's terminating NUL is searched from the value's first byte on, so that an empty
  // value is found as empty. The bytes searched are the bytes copied: nobody can change them
  // while the handle is open.
  rtl::FirstLineReader line(source->Handle());
  const EntryMatch entry = FindEntry(line, entryName, kBytesAfterName);
  if (!entry.name.Found()) return;
  // Everything up to the value's first byte stays as it is.
  const std::int64_t keptLength =
      entry.name.position + static_cast<std::int64_t>(entryName.size()) + kBytesAfterName - 1;
  const rtl::LineMatch& valueEnd = entry.valueEnd;
  if (source->Size() < keptLength) rtl::Raise<rtl::EReadError>();
  if (!LinePositionIsFileOffset(valueEnd)) return;

  const std::string tempName = CfgFileName + ".new";
  // A leftover under the copy's name is never reused: it may be a link to a file elsewhere, or
  // carry attributes. When it cannot be removed, creating the copy fails and says so.
  rtl::RemoveFileEntry(tempName);
  rtl::PendingFile copy(tempName);
  rtl::TFileStream& temp = copy.Stream();
  source->Seek(0);
  temp.CopyFrom(*source, keptLength);
  temp.WriteBuffer(newValue.data(), newValue.size());
  source->Seek(valueEnd.fileOffset);
  temp.CopyFrom(*source, source->Size() - valueEnd.fileOffset);
  // A rename carries no data to the disk: without this a crash could leave the new name on an
  // empty file.
  temp.Flush();
  const BY_HANDLE_FILE_INFORMATION old = InformationOf(*source, CfgFileName);
  const bool readOnlyCleared = ClearReadOnly(*source, old);
  rtl::ScopeExit putAttributesBack([&] {
    if (readOnlyCleared) RestoreAttributes(CfgFileName, old);
  });
  // Windows replaces no file that is open, ours included.
  source->Close();
  MoveIntoPlace(copy, CfgFileName);
  putAttributesBack.Dismiss();
}

}  // namespace engine_config
