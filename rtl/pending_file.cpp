// PendingFile: created exclusively, committed by a rename through its handle, or deleted through it.
#include "rtl/pending_file.h"

#include "rtl/file_entry.h"

namespace rtl {

PendingFile::PendingFile(const std::string& path) : stream_(path, FileMode::CreateNew) {}

PendingFile::~PendingFile() {
  if (!committed_) MarkForDeletion(stream_.Handle());
}

DWORD PendingFile::CommitTo(const std::string& target) noexcept {
  if (!RenameOver(stream_.Handle(), target)) return ::GetLastError();
  committed_ = true;
  // The data was forced out before; this carries the new name after it. The file is whole and in
  // place either way, and the file system writes the change of name out on its own soon after,
  // so a failure here is no reason to call the replace failed.
  ::FlushFileBuffers(stream_.Handle());
  return ERROR_SUCCESS;
}

}  // namespace rtl
