// ScratchDir and the small file helpers the tests share.
#include "tests/support/scratch_dir.h"

#include <windows.h>

#include <atomic>
#include <sstream>
#include <stdexcept>

#include "rtl/handles.h"
#include "tests/support/text.h"

namespace testing_support {

void WriteFileBytes(const std::wstring& path, std::string_view bytes) {
  const rtl::FileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  DWORD done = 0;
  if (!file || !::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) ||
      done != bytes.size()) {
    throw std::runtime_error("cannot write " + ToUtf8(path));
  }
}

std::string ReadFileBytes(const std::wstring& path) {
  const rtl::FileHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
  LARGE_INTEGER size{};
  if (!file || !::GetFileSizeEx(file.Get(), &size)) throw std::runtime_error("cannot read " + ToUtf8(path));
  std::string content(static_cast<std::size_t>(size.QuadPart), '\0');
  DWORD done = 0;
  if (!content.empty() &&
      (!::ReadFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &done, nullptr) ||
       done != content.size())) {
    throw std::runtime_error("cannot read " + ToUtf8(path));
  }
  return content;
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  WriteFileBytes(FromAnsi(path), bytes);
}

std::string ReadFileBytes(const std::string& path) {
  return ReadFileBytes(FromAnsi(path));
}

bool PathExists(const std::string& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool SetLastWriteDay(const std::string& path, unsigned year, unsigned month, unsigned day) {
  SYSTEMTIME when{};
  when.wYear = static_cast<WORD>(year);
  when.wMonth = static_cast<WORD>(month);
  when.wDay = static_cast<WORD>(day);
  when.wHour = 12;
  FILETIME time{};
  if (!::SystemTimeToFileTime(&when, &time)) return false;
  const rtl::FileHandle file(::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, 0, nullptr));
  return file && ::SetFileTime(file.Get(), nullptr, nullptr, &time) != FALSE;
}

void RemoveTree(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ::DeleteFileA(path.c_str());
    return;
  }
  WIN32_FIND_DATAA entry{};
  if (const rtl::FindHandle search(::FindFirstFileA((path + "\\*").c_str(), &entry)); search) {
    do {
      const std::string name = entry.cFileName;
      if (name != "." && name != "..") RemoveTree(path + "\\" + name);
    } while (::FindNextFileA(search.Get(), &entry));
  }
  ::RemoveDirectoryA(path.c_str());
}

std::string OwnFolder() {
  char path[MAX_PATH + 1] = {};
  const std::string full(path, ::GetModuleFileNameA(nullptr, path, sizeof path));
  return full.substr(0, full.find_last_of('\\') + 1);
}

ScratchDir::ScratchDir() {
  static std::atomic<unsigned> counter{0};
  char temp[MAX_PATH + 1] = {};
  ::GetTempPathA(sizeof temp, temp);
  std::ostringstream name;
  name << temp << "engine-setup-test-" << ::GetCurrentProcessId() << '-' << ++counter << '-' << ::GetTickCount();
  path_ = name.str();
  if (!::CreateDirectoryA(path_.c_str(), nullptr)) throw std::runtime_error("cannot create " + path_);
  path_ += '\\';
}

ScratchDir::~ScratchDir() {
  RemoveTree(path_.substr(0, path_.size() - 1));
}

void ScratchDir::Write(std::string_view name, std::string_view bytes) const {
  WriteFileBytes(PathOf(name), bytes);
}

std::string ScratchDir::Read(std::string_view name) const {
  return ReadFileBytes(PathOf(name));
}

bool ScratchDir::Exists(std::string_view name) const {
  return PathExists(PathOf(name));
}

void ScratchDir::MakeDir(std::string_view name) const {
  if (!::CreateDirectoryA(PathOf(name).c_str(), nullptr)) throw std::runtime_error("cannot create " + PathOf(name));
}

}  // namespace testing_support
