// Which file a name holds, told by identity; a file opened by its identity; the removal of a
// leftover entry.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "rtl/file_entry.h"
#include "rtl/handles.h"
#include "tests/support/scratch_dir.h"

using testing_support::ScratchDir;

namespace {

rtl::FileHandle OpenForReading(const std::string& path) {
  return rtl::FileHandle(::CreateFileA(path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

// A file renamed by another handle is not looked at here: Wine then gives the first handle's
// volume serial number as 0 (see cmake/wine-session.sh).
TEST(FileEntry, ANameHoldsTheOpenFileAndNoOther) {
  ScratchDir dir;
  dir.Write("a.dat", "a");
  dir.Write("b.dat", "b");
  const rtl::FileHandle a = OpenForReading(dir.PathOf("a.dat"));
  ASSERT_TRUE(a);
  EXPECT_TRUE(rtl::IsOwnEntry(dir.PathOf("a.dat"), a.Get()));
  EXPECT_FALSE(rtl::IsOwnEntry(dir.PathOf("b.dat"), a.Get())) << "another file";
  EXPECT_FALSE(rtl::IsOwnEntry(dir.PathOf("none.dat"), a.Get())) << "nothing under the name";
}

TEST(FileEntry, AnIdentityOpensItsFileThroughAHandleOnTheFolder) {
  ScratchDir dir;
  dir.Write("a.dat", "a");
  const rtl::FileHandle a = OpenForReading(dir.PathOf("a.dat"));
  const auto id = rtl::IdentityOf(a.Get());
  ASSERT_TRUE(id);
  const rtl::FileHandle folder = rtl::OpenEntry(dir.Path(), FILE_READ_ATTRIBUTES);
  const rtl::FileHandle byId = rtl::OpenById(folder.Get(), *id, FILE_READ_ATTRIBUTES);
  ASSERT_TRUE(byId);
  EXPECT_EQ(rtl::IdentityOf(byId.Get()), id);
}

TEST(FileEntry, ALeftoverIsRemovedButNeverAFolder) {
  ScratchDir dir;
  dir.Write("left.new", "left over");
  ASSERT_TRUE(::SetFileAttributesA(dir.PathOf("left.new").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  rtl::RemoveFileEntry(dir.PathOf("left.new"));
  EXPECT_FALSE(dir.Exists("left.new"));
  dir.MakeDir("folder.new");
  rtl::RemoveFileEntry(dir.PathOf("folder.new"));
  EXPECT_NE(::GetFileAttributesA(dir.PathOf("folder.new").c_str()), INVALID_FILE_ATTRIBUTES);
}
