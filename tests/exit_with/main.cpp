// A program that stands in for the setup program and ends with the status that the file
// "exit_status.txt" beside it holds, 2 without one: a status the setup program never gives, or
// a 0 from a run that wrote nothing.
#include <windows.h>

#include <string>

int main() {
  wchar_t path[MAX_PATH + 1] = L"";
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
  std::wstring file(path, length);
  file = file.substr(0, file.find_last_of(L'\\') + 1) + L"exit_status.txt";
  const HANDLE status = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (status == INVALID_HANDLE_VALUE) return 2;
  char digit = '2';
  DWORD done = 0;
  ::ReadFile(status, &digit, 1, &done, nullptr);
  ::CloseHandle(status);
  return digit - '0';
}
