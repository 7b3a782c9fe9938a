// Makes this test program's file calls keep a rule of Windows that Wine, run as root, does not:
// a read-only file cannot be replaced by a rename.
#pragma once

#include <memory>

#include "tests/support/import_hook.h"

namespace testing_support {

// While it lives, replacing a read-only file by a rename through a handle fails with
// ERROR_ACCESS_DENIED, as it does on Windows. Counts the replaces that were refused.
class ReadOnlyFilesResistReplace {
 public:
  ReadOnlyFilesResistReplace();
  ~ReadOnlyFilesResistReplace();
  ReadOnlyFilesResistReplace(const ReadOnlyFilesResistReplace&) = delete;
  ReadOnlyFilesResistReplace& operator=(const ReadOnlyFilesResistReplace&) = delete;

  int Refused() const;

 private:
  std::unique_ptr<ImportHook> setInformation_;
};

}  // namespace testing_support
