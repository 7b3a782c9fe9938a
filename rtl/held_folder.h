// The folder a run works in, held open from the run's start: every file the run opens, makes,
// renames or removes there is proven to lie in this very folder, under its own name. Another
// program that may write the folder's parent could otherwise swap the folder for a link to
// another one between two steps; one that may write the folder could leave links under the
// names the run uses.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "rtl/exact_path.h"
#include "rtl/file_entry.h"
#include "rtl/file_stream.h"
#include "rtl/handles.h"

namespace rtl {

// How much a name check asks of the file system.
enum class Proof {
  // For what the run made itself and holds: anything the system does not confirm refuses.
  Required,
  // For a file that was there before: only a clear sign of another file refuses, so that a file
  // system that does not answer a query never refuses a real folder.
  ClearSignRefuses,
};

class HeldFolder {
 public:
  // Opens the folder at path (with its trailing separator); EFOpenError when it cannot be opened.
  // Where the system allows, the folder cannot be renamed while it is held.
  explicit HeldFolder(ExactPath path);

  // Any handle on the folder's volume, as calls that open a file by its identity need.
  HANDLE Handle() const noexcept { return handle_.Get(); }
  ExactPath PathOf(std::string_view name) const { return path_ + name; }

  // Whether the open folder is this one, by its identity (and, where identities cannot tell two
  // file systems apart, by its final path too).
  bool IsThisFolder(HANDLE folder) const noexcept;

  // Whether the system can name the folder, and so rename and remove files in it. Under Wine a
  // folder whose real path is longer than the host's limit (4,096 bytes) opens, and files can be
  // made in it, but every query of a name or an identity there is refused as if the handle were
  // none (ERROR_INVALID_HANDLE), every rename fails alike, and a delete through a handle deletes
  // nothing: a run there would leave its copy behind.
  bool SystemCanName() const noexcept { return nameable_; }

  // Whether the folder's own path still leads to this folder: another program may have moved it
  // away and put something else, or nothing, under its name.
  bool IsAtItsPath() const noexcept;

  // Whether the system places the open entry in this folder under path's last name. Wine opens
  // what a host link leads to even when asked not to, and a swapped folder leads elsewhere: the
  // entry's final path then names another folder or another name. Where a file system gives no
  // final path, for the folder as for the entry, nothing tells against it; an entry without one
  // in a folder that has one lies elsewhere (under Wine, deeper than the host can name).
  bool Places(HANDLE entry, const ExactPath& path) const noexcept;

  // Whether no other spelling of path's last name that the folder lists is the file that marks
  // (taken of the open entry) describe; nothing tells against it where they hold no identity. A
  // host whose names differ by case, or may end in a dot or a space, lets a link under the name
  // lead to such a spelling, which Wine opens as the file it leads to, in this folder and, but
  // for the case, under this name. A file stored only in another case is the folder's own.
  bool IsNoOtherSpelling(const FileMarks& marks, const ExactPath& path) const;

  // Whether the entry under path is, itself, the file that marks describe, unchanged since they
  // were taken: a disk file, not a link, placed here under that name.
  bool NameHolds(const ExactPath& path, const FileMarks& marks, Proof proof) const noexcept;

  // Opens the folder's own file at path for reading, shared with nobody; none when it does not
  // open, with the system's error code left. EFOpenError when what opened is not the file under
  // that name in this folder (a link, a pipe, a file that another program put in its place).
  std::optional<TFileStream> TryOpenOwnFile(const ExactPath& path) const;
  TFileStream OpenOwnFile(const ExactPath& path) const;

  // Removes the entry at path when it is a file or a link placed in this folder under that name;
  // read-only, hidden and system entries too. A directory, an entry held open by others, and a
  // name that the system resolves elsewhere are left as they are: whoever then creates a file of
  // that name exclusively finds it taken. Raises nothing.
  void RemoveLeftover(const ExactPath& path) const noexcept;

 private:
  ExactPath path_;
  FileHandle handle_;
  std::optional<FileIdentity> id_;
  std::wstring finalPath_;
  bool nameable_ = true;
};

}  // namespace rtl
