// Hard and symbolic links made from a test, the way a hostile user could leave them.
#pragma once

#include <string>

namespace testing_support {

// The host path of a Windows path under Wine; empty elsewhere.
std::string WineUnixPath(const std::wstring& path);

bool MakeHardLink(const std::wstring& link, const std::wstring& target);

// A symbolic link at link naming target. Under Wine, where CreateSymbolicLinkW makes nothing,
// it is a link of the host file system, made by the host's ln.
bool MakeSymbolicLink(const std::wstring& link, const std::wstring& target);
// Removes a link that MakeSymbolicLink made, and never what it leads to (Wine's DeleteFileW
// would delete that).
bool RemoveSymbolicLink(const std::wstring& link);
// Whether the host's file system has a symbolic link at path, or a plain file that is no link
// (Wine only: Windows calls show neither a host link nor a host pipe as what it is).
bool IsHostLink(const std::wstring& path);
bool IsPlainHostFile(const std::wstring& path);
// Whether path names a link that MakeSymbolicLink made (case does not matter).
bool IsSymbolicLinkMade(const std::wstring& path);

// A named pipe of the host's file system at path, made by the host's mkfifo (Wine only).
bool MakeHostFifo(const std::wstring& path);

// Starts a host command line (Wine only), run by the host's bash, and returns at once: callers
// wait for what it does.
bool StartHostCommand(const std::string& shellCommand);

// Runs a host command line (Wine only), as StartHostCommand does, and waits for its end; false
// when it could not start or ended with a failure.
bool RunHostCommand(const std::string& shellCommand);

// While it lives (Wine only), folder is moved away to its name with ".moved" appended and a host
// link to other stands in its place, as a program that may write folder's parent could leave it.
// Both are folders' paths, with or without a trailing backslash.
class FolderSwap {
 public:
  FolderSwap(const std::wstring& folder, const std::wstring& other);
  ~FolderSwap();
  FolderSwap(const FolderSwap&) = delete;
  FolderSwap& operator=(const FolderSwap&) = delete;

  bool Done() const { return done_; }

 private:
  std::string folder_;  // the host path
  bool done_ = false;
};

// While it lives (Wine only), folder (no trailing backslash, not there yet) is a host link to a new
// folder whose real path is longer than the host can name (4,096 bytes), reached through host
// links whose own targets are short enough; as a deployer may have an engine folder on a deep
// mount. Removing it removes that folder with everything in it.
class DeepFolder {
 public:
  explicit DeepFolder(const std::wstring& folder);
  ~DeepFolder();
  DeepFolder(const DeepFolder&) = delete;
  DeepFolder& operator=(const DeepFolder&) = delete;

  bool Done() const { return done_; }

 private:
  std::string folder_;  // the host path
  bool done_ = false;
};

// Gives folder (no trailing backslash) the drive letter letter, which must be free, until
// UnmapDrive; under Wine as a drive link of the prefix.
bool MapDrive(wchar_t letter, const std::wstring& folder);
void UnmapDrive(wchar_t letter, const std::wstring& folder);

}  // namespace testing_support
