// PatchCfgValue: locate the value, splice the copy, put it in place.
#include "engine_config/cfg_patch.h"

#include <windows.h>

#include "engine_config/first_line_search.h"
#include "rtl/errors.h"
#include "rtl/file_entry.h"
#include "rtl/file_stream.h"
#include "rtl/handles.h"

namespace {

// The entry's name is followed by its terminator and two more bytes, then by the value.
constexpr std::int64_t kBytesAfterName = 3;

// Virus scanners and indexers hold a freshly written file for a moment; waiting a little for
// them is what keeps a run from failing for no lasting reason.
constexpr int kReplaceAttempts = 10;
constexpr DWORD kReplaceRetryDelayMs = 100;

bool IsPassingLock(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
}

// Puts source in place of target in one step: the target is never missing, and it is either
// the old file or the whole new one.
void ReplaceFile(const std::string& source, const std::string& target) {
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 1; attempt <= kReplaceAttempts; ++attempt) {
    if (::MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return;
    error = ::GetLastError();
    if (!IsPassingLock(error) || attempt == kReplaceAttempts) break;
    ::Sleep(kReplaceRetryDelayMs);
  }
  rtl::Raise<rtl::EFReplaceError>(target, static_cast<std::uint32_t>(error));
}

// The value's end is usable only when the line and the file agree on where it is: a CR left out
// of the line before it would make every cut behind it land in the wrong place.
bool LinePositionIsFileOffset(const LineMatch& match) {
  return match.Found() && match.fileOffset + 1 == match.position;
}

}  // namespace

void PatchCfgValue(const std::string& CfgFileName, const std::string& entryName, const std::string& newValue) {
  const std::string tempName = CfgFileName + ".new";
  // The value's terminating NUL is searched from the value's first byte on, so that an empty
  // value is found as empty.
  const EntryMatch entry = FindEntryInFirstLine(CfgFileName, entryName, kBytesAfterName);
  if (!entry.name.Found()) return;
  // Bytes 0 … a+L+1 stay: everything up to the value's first byte.
  const std::int64_t keptLength =
      entry.name.position + static_cast<std::int64_t>(entryName.size()) + kBytesAfterName - 1;
  const LineMatch& valueEnd = entry.valueEnd;

  rtl::TFileStream source(CfgFileName, rtl::FileMode::OpenReadExclusive);
  if (source.Size() < keptLength) rtl::Raise<rtl::EReadError>();
  if (!LinePositionIsFileOffset(valueEnd)) return;

  // A copy that did not take the file's place is removed, whatever ended the patch.
  bool tempCreated = false;
  bool tempInPlace = false;
  const rtl::ScopeExit dropTemp([&] {
    if (tempCreated && !tempInPlace) ::DeleteFileA(tempName.c_str());
  });
  // A leftover under the copy's name is never reused: it may be a link to a file elsewhere, or
  // carry attributes. When it cannot be removed, creating the copy fails and says so.
  rtl::RemoveFileEntry(tempName);
  rtl::TFileStream temp(tempName, rtl::FileMode::CreateNew);
  tempCreated = true;

  temp.CopyFrom(source, keptLength);
  temp.WriteBuffer(newValue.data(), newValue.size());
  source.Seek(valueEnd.fileOffset);
  temp.CopyFrom(source, source.Size() - valueEnd.fileOffset);
  // A rename carries no data to the disk: without this a crash could leave the new name on an
  // empty file.
  temp.Flush();
  temp.Close();
  source.Close();
  ReplaceFile(tempName, CfgFileName);
  tempInPlace = true;
}
