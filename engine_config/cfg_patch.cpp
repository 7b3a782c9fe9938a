// PatchCfgValue: locate the value, splice the copy, have it put in place.
//
// Other programs may act on the folder while the patch runs: the engine's own tool saving the
// file anew, a user of the folder swapping names for links. So the file is searched and copied
// through one handle that nobody else shares, and only when the name holds the folder's own
// file; the copy is put in place by the run-time layer's replace, which trusts no name either.
#include "engine_config/cfg_patch.h"

#include <optional>

#include "engine_config/first_line_search.h"
#include "rtl/errors.h"
#include "rtl/file_exists.h"
#include "rtl/file_stream.h"
#include "rtl/first_line_reader.h"
#include "rtl/pending_file.h"

namespace engine_config {

namespace {

// The entry's name is followed by its terminator and two more bytes, then by the value.
constexpr std::int64_t kBytesAfterName = 3;

// The value's end is usable only when the line and the file agree on where it is: a CR left out
// of the line before it would make every cut behind it land in the wrong place.
bool LinePositionIsFileOffset(const rtl::LineMatch& match) {
  return match.Found() && match.fileOffset + 1 == match.position;
}

// The file opened for the copy, shared with nobody, or no file when the entry is not in it. While
// another program has the file open, the search through a shared handle says why the copy cannot
// be made (it cannot read the file either, or it finds the entry and the exclusive open fails).
// Only the folder's own file opens: a link there would have the file it leads to copied into the
// folder, where whoever can write there could read it.
std::optional<rtl::TFileStream> OpenForCopy(const rtl::HeldFolder& folder, const rtl::ExactPath& CfgFileName,
                                            const std::string& entryName) {
  std::optional<rtl::TFileStream> source = folder.TryOpenOwnFile(CfgFileName);
  if (source) return source;
  rtl::FirstLineReader shared(CfgFileName.Ansi());
  const bool found = FindEntry(shared, entryName, kBytesAfterName).name.Found();
  shared.Close();
  if (!found) return std::nullopt;
  return folder.OpenOwnFile(CfgFileName);
}

}  // namespace

void PatchCfgValue(const rtl::HeldFolder& folder, const rtl::ExactPath& CfgFileName, const std::string& entryName,
                   const std::string& newValue) {
  if (!rtl::FileExists(CfgFileName.Ansi())) {
    // Not there because the folder's name no longer leads to the folder is no missing file: the
    // run would call a file done that it never saw.
    if (!folder.IsAtItsPath()) rtl::Raise<rtl::EFOpenError>(CfgFileName.Ansi());
    return;
  }
  std::optional<rtl::TFileStream> source = OpenForCopy(folder, CfgFileName, entryName);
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

  rtl::PendingFile copy(folder, CfgFileName, kCopySuffix);
  rtl::TFileStream& temp = copy.Stream();
  source->Seek(0);
  temp.CopyFrom(*source, keptLength);
  temp.WriteBuffer(newValue.data(), newValue.size());
  source->Seek(valueEnd.fileOffset);
  temp.CopyFrom(*source, source->Size() - valueEnd.fileOffset);
  copy.Replace(*source);
}

}  // namespace engine_config
