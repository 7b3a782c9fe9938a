// A new file beside its target that either takes the target's place whole or is removed. It is
// held open, shared with nobody, from its creation on, so that no other program can open,
// rename, replace or link it in between on Windows; both ends act on it through its handle,
// never through its name, which another program could point elsewhere. Where a system lets a
// name be changed under a held file all the same (Wine, for its host's programs), each name is
// checked to hold the file it should before and after the copy takes the target's place.
#pragma once

#include <windows.h>

#include <string_view>

#include "rtl/exact_path.h"
#include "rtl/file_stream.h"
#include "rtl/held_folder.h"

namespace rtl {

class PendingFile {
 public:
  // Creates the file target + suffix in folder, where target lies. A leftover of that name is
  // removed first when it is a file or a link of the folder's own; EFCreateError when the name
  // is still taken, when the new file is not where it was asked for, or, before anything is
  // made, when the system cannot name the folder.
  PendingFile(const HeldFolder& folder, const ExactPath& target, std::string_view suffix);
  // Removes the file unless it took its target's place.
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  TFileStream& Stream() noexcept { return stream_; }

  // Puts the file, whole and on the disk, in place of the target in one step: the target is
  // never missing, and is either the old file or this one. old is the old file, open for reading
  // and shared with nobody but a rename. It is held through the last check of its name: where
  // the system renames over a file held that way (Windows 10 1709 and later), no save by
  // another program can land between that check and the rename; elsewhere it is closed just
  // before the rename, since a plain rename replaces no open file. It is closed here. The file
  // takes the old one's attributes but read-only; a read-only old file that resists the replace
  // has the attribute lifted, and given back wherever it still has a name. Waits a little for
  // another program that holds the target. EWriteError when the data cannot be forced to the
  // disk, EFReplaceError when the file cannot take the target's place, or when a name does not
  // hold the file it should: the copy's, the old file's, or afterwards the target's.
  void Replace(TFileStream& old);

  // Puts the file, whole and on the disk, in place of whatever stands under the target's name,
  // which the run did not read: as a name, so that a hard link or a symbolic link there is
  // replaced and the file it led to keeps its bytes and its attributes. The file keeps normal
  // attributes. A read-only file there has the attribute lifted only when it lies in the folder
  // under that very name and has no other name: the attribute of a file that has one is the
  // other name's too. Waits a little for another program that holds the target. EWriteError or
  // EFReplaceError, as Replace.
  void PutInPlace();

 private:
  class ReadOnlyLift;
  // The rename with its retries and the checks around it; oldMarks, when given, are what the
  // target must still hold before each attempt.
  void RenameIntoPlace(ReadOnlyLift& readOnly, const FileMarks* oldMarks, TFileStream* old);
  // The rename over the old file while it is held, after the last check of its name; false when
  // the system does not make it, or the file cannot be held.
  bool RenameWhileHeld(TFileStream* old, const FileMarks& oldMarks);

  const HeldFolder& folder_;
  ExactPath target_;
  ExactPath path_;
  TFileStream stream_;
  bool committed_ = false;
};

}  // namespace rtl
