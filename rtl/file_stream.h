// A file stream over a Win32 file handle that raises the stream errors on any failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "rtl/exact_path.h"
#include "rtl/file_entry.h"
#include "rtl/handles.h"

namespace rtl {

enum class FileMode {
  OpenReadExclusive,  // an existing disk file, for reading, shared with nobody who would read or write it
                      // (a rename that replaces it may pass: see PendingFile::Replace)
  CreateNew,          // a file that must not exist yet, for reading, writing and renaming or deleting
                      // through the handle, shared with nobody
};

class TFileStream {
 public:
  // Raises EFOpenError or EFCreateError, by mode.
  TFileStream(const ExactPath& path, FileMode mode);
  // The stream when the file opens in that mode, with the system's error code left otherwise;
  // EFOpenError when what opened is not a disk file (a pipe, say), which a read could wait on forever.
  static std::optional<TFileStream> TryOpen(const ExactPath& path, FileMode mode);
  // An existing disk file of a folder the caller trusts (its own), at a path of any spelling,
  // for reading and shared with readers; none when it does not open, with the system's error
  // code left (ERROR_FILE_NOT_FOUND, say; ERROR_BAD_FILE_TYPE when it is no disk file).
  static std::optional<TFileStream> TryOpenShared(const std::wstring& path);

  std::int64_t Size() const;                                // EReadError when the size cannot be read
  void Seek(std::int64_t offset);                           // from the start; EReadError on failure
  void ReadBuffer(void* buffer, std::size_t count);         // EReadError unless count bytes are read
  void WriteBuffer(const void* buffer, std::size_t count);  // EWriteError unless all are written
  // Copies count bytes from source's position; EReadError or EWriteError on a short transfer.
  void CopyFrom(TFileStream& source, std::int64_t count);
  // Forces what was written down to the disk; EWriteError on failure.
  void Flush();
  // Drops the system's result, unlike the first-line reader's Close: what was written reached the
  // disk through Flush, which raises, and a close after it has nothing left to lose.
  void Close() noexcept { handle_.Close(); }
  bool IsOpen() const noexcept { return static_cast<bool>(handle_); }
  // For the calls that act on the open file itself; the stream keeps it.
  HANDLE Handle() const noexcept { return handle_.Get(); }
  // The open file's marks: its identities taken once (an open file keeps them; the 64-bit index
  // too once asked for), its times and size anew by every call.
  FileMarks Marks(Index index = Index::IfNeeded) noexcept;

 private:
  explicit TFileStream(FileHandle handle) noexcept : handle_(std::move(handle)) {}

  FileHandle handle_;
  std::optional<FileMarks> marks_;
};

}  // namespace rtl
