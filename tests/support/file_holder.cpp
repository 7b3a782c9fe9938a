// FileHolder: the access and share modes of each way of holding a file.
#include "tests/support/file_holder.h"

namespace testing_support {
namespace {

HANDLE Open(const std::string& path, HoldMode mode) {
  DWORD access = FILE_READ_ATTRIBUTES;
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  if (mode == HoldMode::Writing) {
    access = GENERIC_WRITE;
    share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  } else if (mode == HoldMode::Reading) {
    access = GENERIC_READ;
    share = FILE_SHARE_READ;
  }
  return ::CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

FileHolder::FileHolder(const std::string& path, HoldMode mode) : handle_(Open(path, mode)) {}

}  // namespace testing_support
