// Acting on a directory entry through a handle open on it, never through its name: another
// program may put a link or another file under a name at any moment, but not under a handle.
// Which file a name holds is decided by the file's identity, never by how a path is spelt.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rtl/exact_path.h"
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

// A file's 128-bit identity, as Windows 8 and later give it (their FILE_ID_INFO, which the
// headers of the oldest system the program runs on lack).
struct LongFileIdentity {
  ULONGLONG volume = 0;
  BYTE index[16] = {};
  bool operator==(const LongFileIdentity&) const = default;
};

// What tells one file from another, as far as its file system answers. Some network servers
// answer no identity, and on ReFS the 64-bit index is not unique; the 128-bit one is. The
// times and size of a file are taken too, for telling a changed file and as the last resort.
// Each identity costs Wine a call to its mount manager in another process (most of a millisecond),
// for the volume's part, so only those that decide are taken: the 64-bit one where the 128-bit
// one is missing. A caller that lists a folder asks for the 64-bit index as well, which names no
// volume and costs the system no such call.
struct FileMarks {
  std::optional<LongFileIdentity> longId;
  std::optional<FileIdentity> id;
  std::optional<std::uint64_t> index;
  std::optional<std::int64_t> lastWrite;
  std::optional<std::int64_t> created;
  std::optional<std::int64_t> size;
  bool Known() const { return longId || id || (lastWrite && size); }
};
enum class Index { IfNeeded, Wanted };
FileMarks MarksOf(HANDLE file, Index index = Index::IfNeeded) noexcept;
// The marks of file that tell it against like: the identities that like holds, strongest first.
FileMarks MarksLike(HANDLE file, const FileMarks& like) noexcept;
// The marks of a file through the handle that earlier were taken through: an open file's
// identities never change, so they are kept (the 64-bit index taken once asked for), and its
// times and size taken anew.
FileMarks MarksAgain(HANDLE file, const FileMarks& earlier, Index index = Index::IfNeeded) noexcept;
// The 64-bit index that marks hold, taken alone or within the 64-bit identity; none where they
// hold neither.
std::optional<std::uint64_t> IndexIn(const FileMarks& marks) noexcept;

// The open file's attributes and how many names it has, which cost the system little to tell
// (unlike its identity); none where it tells neither.
struct EntryState {
  DWORD attributes = 0;
  DWORD links = 0;
};
std::optional<EntryState> StateOf(HANDLE file) noexcept;

enum class Sameness { Same, Different, Unknown };
// By the strongest mark that both answer: the 128-bit identity, the identity, then the times and
// the size. Unknown when they share none; different where only one tells a 128-bit identity and
// they share no other, as one file system would tell it of both.
Sameness SameFile(const FileMarks& a, const FileMarks& b) noexcept;
// Whether b is a as it was: the same file, neither written to nor resized since, as far as told.
bool Unchanged(const FileMarks& a, const FileMarks& b) noexcept;

// Opens the entry at path itself, never what a link there leads to, with access and nothing
// else, shared with everyone: such an open is not kept out by another program's exclusive
// handle, nor does it keep out one. Directories open too.
FileHandle OpenEntry(const ExactPath& path, DWORD access) noexcept;

// Opens the file that marks (taken with its index) tell, by its index on the volume of volumeHint
// (any handle on that volume), with access, shared with everyone, whatever name it now has or
// none; none where what opens is not that file.
FileHandle OpenById(HANDLE volumeHint, const FileMarks& marks, DWORD access) noexcept;

// A data file of a disk: not a directory, a pipe, a socket or a device.
bool IsDiskFile(HANDLE entry) noexcept;
// A symbolic link, a mount point or any other entry that stands for a name elsewhere. Other
// reparse points (a deduplicated or cloud file, say) are the file's own data.
bool IsNameSurrogate(HANDLE entry) noexcept;

// Where the system places an open entry: its final path's folder, opened, and the path's last
// name. known is false when the file system gives no final path (RAM disks, some user-mode file
// systems, shares with an unreadable parent).
struct Placement {
  bool known = false;
  FileHandle folder;
  std::wstring name;
};
Placement PlacementOf(HANDLE entry) noexcept;
// The system's final path of the open entry, in its \\?\ form; empty when it gives none.
std::wstring FinalPathOf(HANDLE entry);
// How the open folder lists the spellings of a name (the same but for case, and for trailing dots
// and spaces, which Windows drops) in relation to one file: whether the name itself is listed, and
// under how many other spellings the file is. Nothing is found where the folder is not listed (a
// handle without listing access, a file system that refuses the query).
struct Spellings {
  bool nameListed = false;
  int othersOfFile = 0;
};
Spellings SpellingsOf(HANDLE folder, std::wstring_view name, std::uint64_t fileIndex);

// Names compared as the file system compares them: without regard to case.
bool SameName(std::wstring_view a, std::wstring_view b) noexcept;

// Sets the entry's attributes (0 is taken as FILE_ATTRIBUTE_NORMAL); its times are kept.
bool SetAttributes(HANDLE entry, DWORD attributes) noexcept;

// The file is deleted when its last handle closes; the handle needs DELETE access.
bool MarkForDeletion(HANDLE entry) noexcept;

// Gives the open file the name target, replacing a file of that name in one step; the handle
// needs DELETE access. False, with the system's error code, when it did not happen.
bool RenameOver(HANDLE entry, const ExactPath& target) noexcept;
// The same, where the file under target's name is held open by handles that all share delete: a
// rename with POSIX semantics, which Windows 10 1709 and later make over such a file (the old
// file lives on, nameless, until its last handle closes). False where the system refuses it
// (earlier systems, Wine), as for any failed rename.
bool RenameOverHeld(HANDLE entry, const ExactPath& target) noexcept;

}  // namespace rtl
