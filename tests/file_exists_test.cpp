// The file-existence test on real directory entries: attributes, directories, out-of-range dates.
#include <windows.h>

#include <gtest/gtest.h>

#include "rtl/file_exists.h"
#include "tests/support/scratch_dir.h"

using testing_support::ScratchDir;

TEST(FileExists, PlainFileIsPresentAndMissingNameIsNot) {
  ScratchDir dir;
  dir.Write("Bantam.dll", "x");
  EXPECT_TRUE(rtl::FileExists(dir.PathOf("Bantam.dll")));
  EXPECT_FALSE(rtl::FileExists(dir.PathOf("Other.btl")));
  EXPECT_FALSE(rtl::FileExists(""));
}

TEST(FileExists, DirectoryOfThatNameIsMissing) {
  ScratchDir dir;
  dir.MakeDir("IDAPI32.cfg");
  EXPECT_FALSE(rtl::FileExists(dir.PathOf("IDAPI32.cfg")));
}

TEST(FileExists, HiddenSystemAndReadOnlyFilesArePresent) {
  ScratchDir dir;
  for (const DWORD attribute : {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_READONLY}) {
    SCOPED_TRACE(attribute);
    const std::string path = dir.PathOf("file" + std::to_string(attribute));
    testing_support::WriteFileBytes(path, "x");
    ASSERT_TRUE(::SetFileAttributesA(path.c_str(), attribute));
    EXPECT_TRUE(rtl::FileExists(path));
  }
}

TEST(FileExists, LastWriteTimeMustFitADosDate) {
  struct Case {
    WORD year;
    bool present;
  };
  // Local time decides: a day's margin on either side keeps time zones out of it.
  const Case cases[] = {{1979, false}, {1980, true}, {2026, true}, {2107, true}, {2108, false}, {2200, false}};
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    const std::string path = dir.PathOf("dated" + std::to_string(c.year));
    testing_support::WriteFileBytes(path, "x");
    ASSERT_TRUE(testing_support::SetLastWriteDay(path, c.year, c.year == 1980 ? 1 : 6, c.year == 1980 ? 3 : 15));
    EXPECT_EQ(rtl::FileExists(path), c.present);
  }
}
