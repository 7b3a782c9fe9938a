// The least a run that patches the configuration file durably must do, and then one box: the
// file in the program's folder copied, the copy forced to disk and put in its place. The
// yardstick for a whole run on a small file.
#include <windows.h>

#include <string>

namespace {

// The program's own folder, with its trailing backslash.
std::wstring OwnFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

bool CopyDurably(const std::wstring& file, const std::wstring& copy) {
  if (!::CopyFileW(file.c_str(), copy.c_str(), FALSE)) return false;
  const HANDLE written = ::CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (written == INVALID_HANDLE_VALUE) return false;
  const bool flushed = ::FlushFileBuffers(written) != FALSE;
  ::CloseHandle(written);
  return flushed &&
         ::MoveFileExW(copy.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::wstring folder = OwnFolder();
  const bool done = CopyDurably(folder + L"IDAPI32.cfg", folder + L"IDAPI32.cfg.new");
  ::MessageBoxW(nullptr, done ? L"Done." : L"Not done.", L"No-op", MB_OK | (done ? MB_ICONINFORMATION : MB_ICONERROR));
  return done ? 0 : 1;
}
