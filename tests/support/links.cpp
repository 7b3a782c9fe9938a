// MakeHardLink and MakeSymbolicLink, with the host's ln under Wine.
#include "tests/support/links.h"

#include <windows.h>

#include <cwctype>
#include <set>
#include <vector>

#include "rtl/handles.h"

namespace testing_support {
namespace {

using UnixFileNameFn = char*(CDECL*)(const wchar_t*);

// Wine's own export; absent on Windows.
UnixFileNameFn WineUnixFileName() {
  return reinterpret_cast<UnixFileNameFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
}

std::string UnixName(UnixFileNameFn toUnix, const std::wstring& path) {
  char* name = toUnix(path.c_str());
  if (name == nullptr) return {};
  std::string result = name;
  ::HeapFree(::GetProcessHeap(), 0, name);
  return result;
}

// Runs a host program (argv[0] its host path) with Wine's own call for it, waiting for its end
// when asked to; false when there is no such call (not Wine) or the program could not start.
// CreateProcess of a host program gives no process handle and, as its thread's, a value that is
// no handle of this program: closing that closed whichever handle of the program had the value
// then (once the event of a test's time limit, which then never ended).
bool RunHost(std::vector<std::string> argv, bool wait) {
  using SpawnFn = long(CDECL*)(char* const* argv, int wait);
  const auto spawn = reinterpret_cast<SpawnFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "__wine_unix_spawnvp")));
  if (spawn == nullptr) return false;
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  return spawn(pointers.data(), wait ? 1 : 0) == 0;
}

// Waits up to 10 s for path to exist, or to be gone.
// Wine re-reads its drive letters only every few seconds, hence the long wait.
bool AwaitPath(const std::wstring& path, bool present) {
  for (int i = 0; i < 1000; ++i) {
    if ((::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) == present) return true;
    ::Sleep(10);
  }
  return false;
}

std::wstring Folded(const std::wstring& path) {
  std::wstring folded = path;
  for (wchar_t& c : folded) c = static_cast<wchar_t>(::towlower(c));
  return folded;
}

std::set<std::wstring>& LinksMade() {
  static std::set<std::wstring> links;
  return links;
}

}  // namespace

bool IsSymbolicLinkMade(const std::wstring& path) {
  return LinksMade().count(Folded(path)) > 0;
}

std::string WineUnixPath(const std::wstring& path) {
  const UnixFileNameFn toUnix = WineUnixFileName();
  return toUnix ? UnixName(toUnix, path) : std::string();
}

bool MakeHardLink(const std::wstring& link, const std::wstring& target) {
  return ::CreateHardLinkW(link.c_str(), target.c_str(), nullptr) != FALSE;
}

bool MakeSymbolicLink(const std::wstring& link, const std::wstring& target) {
  LinksMade().insert(Folded(link));
  if (const UnixFileNameFn toUnix = WineUnixFileName()) {
    const std::string unixTarget = UnixName(toUnix, target);
    const std::string unixLink = UnixName(toUnix, link);
    return !unixTarget.empty() && !unixLink.empty() && RunHost({"/bin/ln", "-s", unixTarget, unixLink}, true) &&
           AwaitPath(link, true);
  }
  return ::CreateSymbolicLinkW(link.c_str(), target.c_str(), 0) != FALSE;
}

bool RemoveSymbolicLink(const std::wstring& link) {
  LinksMade().erase(Folded(link));
  if (const UnixFileNameFn toUnix = WineUnixFileName()) {
    const std::string unixLink = UnixName(toUnix, link);
    return !unixLink.empty() && RunHost({"/bin/rm", "-f", unixLink}, true) && AwaitPath(link, false);
  }
  return ::DeleteFileW(link.c_str()) != FALSE;
}

bool MakeHostFifo(const std::wstring& path) {
  const UnixFileNameFn toUnix = WineUnixFileName();
  const std::string unixPath = toUnix ? UnixName(toUnix, path) : std::string();
  if (unixPath.empty() || !RunHost({"/usr/bin/mkfifo", unixPath}, true)) return false;
  // Wine's GetFileAttributesW fails on a pipe; its directory listing shows it.
  for (int i = 0; i < 1000; ++i) {
    WIN32_FIND_DATAW entry{};
    const HANDLE found = ::FindFirstFileW(path.c_str(), &entry);
    if (found != INVALID_HANDLE_VALUE) {
      ::FindClose(found);
      return true;
    }
    ::Sleep(10);
  }
  return false;
}

// The host's test of its one operand, the host path of path; Wine only.
static bool HostTest(const std::wstring& path, const char* test) {
  const std::string unixPath = WineUnixPath(path);
  return !unixPath.empty() && RunHost({"/bin/sh", "-c", test, "sh", unixPath}, true);
}

bool IsHostLink(const std::wstring& path) {
  return HostTest(path, "[ -L \"$1\" ]");
}

bool IsPlainHostFile(const std::wstring& path) {
  return HostTest(path, "[ -f \"$1\" ] && [ ! -L \"$1\" ]");
}

bool StartHostCommand(const std::string& shellCommand) {
  return RunHost({"/bin/bash", "-c", shellCommand}, false);
}

bool RunHostCommand(const std::string& shellCommand) {
  return RunHost({"/bin/bash", "-c", shellCommand}, true);
}

namespace {

std::string HostFolder(const std::wstring& folder) {
  std::wstring path = folder;
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  return WineUnixPath(path);
}

}  // namespace

// Fifteen names of 200 bytes make 3,015 bytes of path: below the host's limit for a link's
// target, and twice over above its limit for a path.
constexpr char kDeepSteps[] =
    "step=$(printf 'd%.0s' $(seq 200)) && steps=$(printf \"$step/%.0s\" $(seq 15)) && "
    "mkdir -p \"$1.deep/$steps\" && ln -s \"$(basename \"$1\").deep/$steps\" \"$1.hop\" && "
    "mkdir -p \"$1.hop/$steps\" && ln -s \"$(basename \"$1\").hop/$steps\" \"$1\"";

DeepFolder::DeepFolder(const std::wstring& folder) : folder_(HostFolder(folder)) {
  done_ = !folder_.empty() && RunHost({"/bin/bash", "-c", kDeepSteps, "sh", folder_}, true) && AwaitPath(folder, true);
}

DeepFolder::~DeepFolder() {
  if (!folder_.empty()) RunHost({"/bin/sh", "-c", "rm -rf \"$1\" \"$1.hop\" \"$1.deep\"", "sh", folder_}, true);
}

FolderSwap::FolderSwap(const std::wstring& folder, const std::wstring& other) : folder_(HostFolder(folder)) {
  const std::string target = HostFolder(other);
  done_ = !folder_.empty() && !target.empty() &&
          RunHost({"/bin/sh", "-c", "mv \"$1\" \"$1.moved\" && ln -s \"$2\" \"$1\"", "sh", folder_, target}, true);
}

FolderSwap::~FolderSwap() {
  if (done_) RunHost({"/bin/sh", "-c", "rm -f \"$1\" && mv \"$1.moved\" \"$1\"", "sh", folder_}, true);
}

// Wine keeps its drive letters as links in the prefix's dosdevices folder, beside c:.
std::string WineDriveLink(UnixFileNameFn toUnix, wchar_t letter) {
  std::string drives = UnixName(toUnix, L"C:\\");
  const auto c = drives.rfind("/c:");
  if (c == std::string::npos) return {};
  return drives.substr(0, c + 1) + static_cast<char>(::towlower(letter)) + ":";
}

bool MapDrive(wchar_t letter, const std::wstring& folder) {
  const std::wstring drive = {letter, L':'};
  if (const UnixFileNameFn toUnix = WineUnixFileName()) {
    const std::string link = WineDriveLink(toUnix, letter);
    const std::string target = UnixName(toUnix, folder);
    return !link.empty() && !target.empty() && RunHost({"/bin/ln", "-s", target, link}, true) &&
           AwaitPath(drive + L"\\", true);
  }
  return ::DefineDosDeviceW(0, drive.c_str(), folder.c_str()) != FALSE;
}

void UnmapDrive(wchar_t letter, const std::wstring& folder) {
  const std::wstring drive = {letter, L':'};
  if (const UnixFileNameFn toUnix = WineUnixFileName()) {
    const std::string link = WineDriveLink(toUnix, letter);
    if (!link.empty()) RunHost({"/bin/rm", "-f", link}, true);
    return;
  }
  ::DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, drive.c_str(), folder.c_str());
}

}  // namespace testing_support
