// A new file that either takes its target's place whole or is removed. It is held open, shared
// with nobody, from its creation on, so that no other program can open, rename, replace or link
// it in between on Windows; both ends act on it through its handle, never through its name,
// which another program could point elsewhere. Where a system lets a name be changed under a
// held file all the same (Wine, for its host's programs), the name is checked to hold this very
// file before and after it takes the target's place.
#pragma once

#include <windows.h>

#include <string>

#include "rtl/file_stream.h"

namespace rtl {

class PendingFile {
 public:
  // Creates the file at path (a full path), which must not exist yet; EFCreateError otherwise.
  explicit PendingFile(const std::string& path);
  // Removes the file unless it took its target's place.
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  TFileStream& Stream() noexcept { return stream_; }

  // Puts the file, whole and on the disk, in place of target (a full path) in one step: target
  // is never missing, and is either the old file or this one. old is the old file, open for
  // reading and shared with nobody; it is closed here, since Windows replaces no open file.
  // The file takes the old one's attributes but read-only, which is cleared on the old file
  // first and put back on it wherever it still has a name. Waits a little for another program
  // that holds target. EWriteError when the data cannot be forced to the disk, EFReplaceError
  // when the file cannot take target's place or another file stands in its place.
  void Replace(TFileStream& old, const std::string& target);

 private:
  std::string path_;
  TFileStream stream_;
  bool committed_ = false;
};

}  // namespace rtl
