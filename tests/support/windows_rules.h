// Makes this test program's file calls keep rules of Windows that Wine does not: a read-only
// file cannot be replaced by a rename (Wine run as root replaces it), a symbolic link opened as
// a link shows as one (Wine opens what it leads to), and a file opens by its identity wherever
// on its volume it has a name (Wine looks only in the folder it is given).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/import_hook.h"

namespace testing_support {

// While it lives, replacing a read-only file by a rename through a handle fails with
// ERROR_ACCESS_DENIED, as it does on Windows. Counts the replaces that were refused.
class ReadOnlyFilesResistReplace {
 public:
  ReadOnlyFilesResistReplace();
  ~ReadOnlyFilesResistReplace();
  ReadOnlyFilesResistReplace(const ReadOnlyFilesResistReplace&) = delete;
  ReadOnlyFilesResistReplace& operator=(const ReadOnlyFilesResistReplace&) = delete;

  int Refused() const;

 private:
  std::unique_ptr<ImportHook> setInformation_;
};

// While it lives, a rename with POSIX semantics (FileRenameInfoEx), which Wine refuses, does what
// Windows 10 1709 and later do: it replaces the file under the target's name even while handles
// that share delete have it open, and the file lives on, nameless, until they close. Played by
// having the host move the held file aside, as it ignores share modes, then renaming, then
// deleting what was moved, all within RenameMoment. Counts the renames made so.
class PosixRenamesReplaceHeldFiles {
 public:
  PosixRenamesReplaceHeldFiles();
  ~PosixRenamesReplaceHeldFiles();
  PosixRenamesReplaceHeldFiles(const PosixRenamesReplaceHeldFiles&) = delete;
  PosixRenamesReplaceHeldFiles& operator=(const PosixRenamesReplaceHeldFiles&) = delete;

  int Made() const;

 private:
  std::unique_ptr<ImportHook> setInformation_;
};

// Held by the played rename with POSIX semantics for its three steps: a test's other program
// takes it around each of its file calls, to see the rename as the one step Windows makes it.
std::mutex& RenameMoment();

// While it lives, an entry that MakeSymbolicLink made, opened with FILE_FLAG_OPEN_REPARSE_POINT,
// shows as Windows shows a symbolic link: the reparse-point attribute, with the symbolic-link tag.
class LinksShowAsLinks {
 public:
  LinksShowAsLinks();
  ~LinksShowAsLinks();
  LinksShowAsLinks(const LinksShowAsLinks&) = delete;
  LinksShowAsLinks& operator=(const LinksShowAsLinks&) = delete;

 private:
  std::unique_ptr<ImportHook> createFile_, createFileW_, information_, informationEx_;
};

// While it lives, OpenFileById also finds a file by one of the names given, as Windows finds it
// anywhere on the volume.
class FilesOpenByIdAnywhere {
 public:
  explicit FilesOpenByIdAnywhere(std::vector<std::wstring> names);
  ~FilesOpenByIdAnywhere();
  FilesOpenByIdAnywhere(const FilesOpenByIdAnywhere&) = delete;
  FilesOpenByIdAnywhere& operator=(const FilesOpenByIdAnywhere&) = delete;

 private:
  std::unique_ptr<ImportHook> openById_;
};

}  // namespace testing_support
