// Makes this test program's system refuse a query that some file systems and systems refuse, so
// that a test sees the code take its other way.
#pragma once

#include <memory>

#include "tests/support/import_hook.h"

namespace testing_support {

// While it lives, a file's index asked alone (NtQueryInformationFile, FileInternalInformation)
// is refused with STATUS_INVALID_INFO_CLASS; every other question of the call is answered.
class IndexAloneRefused {
 public:
  IndexAloneRefused();
  ~IndexAloneRefused();
  IndexAloneRefused(const IndexAloneRefused&) = delete;
  IndexAloneRefused& operator=(const IndexAloneRefused&) = delete;

 private:
  std::unique_ptr<ImportHook> hook_;
};

}  // namespace testing_support
