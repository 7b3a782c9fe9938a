// Acting on a directory entry through a handle open on it, never through its name: another
// program may put a link or another file under a name at any moment, but not under a handle.
// Which file a name holds is decided by the file's identity, never by how a path is spelt.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "rtl/handles.h"

namespace rtl {

// A file as its file system knows it, whatever names it has.
struct FileIdentity {
  DWORD volume = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the open file; none when the file system does not tell it.
std::optional<FileIdentity> IdentityOf(HANDLE file) noexcept;
// The identity that information read off a file's handle names.
FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& information) noexcept;

// Opens the entry at path (a full path) itself, never what a link there leads to, with access
// and nothing else, shared with everyone: such an open is not kept out by another program's
// exclusive handle, nor does it keep out one. Directories open too.
FileHandle OpenEntry(const std::string& path, DWORD access) noexcept;

// Opens the folder of path (a full path), spelt as it stands: a folder whose name ends in a
// space or a dot keeps it. For the attributes and as the volume's hint to OpenById.
FileHandle OpenFolderOf(const std::string& path) noexcept;

// Opens the file whose identity is id on the volume of volumeHint (any handle on that volume),
// with access, shared with everyone, whatever name it now has or none.
FileHandle OpenById(HANDLE volumeHint, const FileIdentity& id, DWORD access) noexcept;

// True when the entry at path (a full path) is the open file itself, under its own name in its
// own folder: not a link or mount point there, nor another file put in its place, nor a name
// that the system resolves into another folder. What a file system cannot tell (an identity it
// does not report, a final path it cannot give) counts as no objection: only a clear sign of
// another file refuses.
bool IsOwnEntry(const std::string& path, HANDLE file) noexcept;

// Sets the entry's attributes (0 is taken as FILE_ATTRIBUTE_NORMAL); its times are kept.
bool SetAttributes(HANDLE entry, DWORD attributes) noexcept;

// The file is deleted when its last handle closes; the handle needs DELETE access.
bool MarkForDeletion(HANDLE entry) noexcept;

// Gives the open file the name target (a full path), replacing a file of that name in one step;
// the handle needs DELETE access. False, with the system's error code, when it did not happen.
bool RenameOver(HANDLE entry, const std::string& target) noexcept;

// Removes the entry at path (a full path) when it is a file or a link that lies in the folder
// of path itself; read-only, hidden and system entries too. A directory, an entry held open by
// others, and a name that the system resolves into another folder are left as they are:
// whoever then creates a file of that name exclusively finds it taken. Raises nothing.
void RemoveFileEntry(const std::string& path) noexcept;

}  // namespace rtl
