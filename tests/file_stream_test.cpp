// What the file stream opens for reading is a disk file: a pipe under the file's name would hold
// the first read forever, whatever the later checks would say of it.
#include "rtl/file_stream.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "rtl/errors.h"
#include "tests/support/exact_path.h"
#include "tests/support/links.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/text.h"

TEST(TFileStream, APipeUnderAFilesNameNeverOpensForReading) {
  const testing_support::ScratchDir dir;
  if (!testing_support::MakeHostFifo(testing_support::FromAnsi(dir.PathOf("IDAPI32.cfg")))) {
    GTEST_SKIP() << "the pipe is made by Wine's host";
  }
  EXPECT_THROW(
      rtl::TFileStream::TryOpen(testing_support::Exact(dir.PathOf("IDAPI32.cfg")), rtl::FileMode::OpenReadExclusive),
      rtl::EFOpenError);
  ::SetLastError(0);
  EXPECT_FALSE(rtl::TFileStream::TryOpenShared(testing_support::FromAnsi(dir.PathOf("IDAPI32.cfg"))));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_BAD_FILE_TYPE));
  dir.Write("plain.cfg", "plain");
  EXPECT_TRUE(
      rtl::TFileStream::TryOpen(testing_support::Exact(dir.PathOf("plain.cfg")), rtl::FileMode::OpenReadExclusive));
}
