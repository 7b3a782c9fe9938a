// A fresh folder under the temporary folder, removed with everything in it when the test ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace testing_support {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The folder, with a trailing backslash.
  const std::string& Path() const { return path_; }
  std::string PathOf(std::string_view name) const { return path_ + std::string(name); }

  void Write(std::string_view name, std::string_view bytes) const;
  std::string Read(std::string_view name) const;
  bool Exists(std::string_view name) const;
  void MakeDir(std::string_view name) const;

 private:
  std::string path_;
};

void WriteFileBytes(const std::string& path, std::string_view bytes);
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::wstring& path, std::string_view bytes);
std::string ReadFileBytes(const std::wstring& path);
bool PathExists(const std::string& path);
// Sets the file's last-write time to noon UTC of the given day; tells whether it took.
bool SetLastWriteDay(const std::string& path, unsigned year, unsigned month, unsigned day);
void RemoveTree(const std::string& path);

// The folder of the running test program, with a trailing backslash.
std::string OwnFolder();

}  // namespace testing_support
