// A file held open the way another program might hold it, for as long as the holder lives.
#pragma once

#include <string>

#include "rtl/handles.h"

namespace testing_support {

enum class HoldMode {
  Writing,         // open for writing, sharing read and write
  Reading,         // open for reading, sharing read only
  AttributesOnly,  // no data access, sharing everything: an exclusive open still works
};

class FileHolder {
 public:
  FileHolder(const std::string& path, HoldMode mode);
  bool Holds() const { return static_cast<bool>(handle_); }
  HANDLE Get() const { return handle_.Get(); }

 private:
  rtl::FileHandle handle_;
};

}  // namespace testing_support
