// A new file that either takes its target's place whole or is removed. It is held open, shared
// with nobody, from its creation on, so that no other program can open, rename, replace or link
// it in between; both ends act on it through its handle, never through its name, which another
// program could point elsewhere.
#pragma once

#include <windows.h>

#include <string>

#include "rtl/file_stream.h"

namespace rtl {

class PendingFile {
 public:
  // Creates the file, which must not exist yet; EFCreateError otherwise.
  explicit PendingFile(const std::string& path);
  // Removes the file unless it was committed.
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  TFileStream& Stream() noexcept { return stream_; }

  // Gives the file the name target (a full path), replacing the file there in one step, and
  // hurries the change of name to the disk. Returns ERROR_SUCCESS, or the system's error code
  // with the file still pending under its own name.
  DWORD CommitTo(const std::string& target) noexcept;

 private:
  TFileStream stream_;
  bool committed_ = false;
};

}  // namespace rtl
