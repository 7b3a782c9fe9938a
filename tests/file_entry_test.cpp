// What tells one open file from another, and a file opened by its identity.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "rtl/exact_path.h"
#include "rtl/file_entry.h"
#include "rtl/handles.h"
#include "tests/support/exact_path.h"
#include "tests/support/import_hook.h"
#include "tests/support/scratch_dir.h"

using testing_support::ScratchDir;

namespace {

rtl::FileHandle OpenForReading(const std::string& path) {
  return rtl::FileHandle(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

// A file renamed by another handle is not looked at here: Wine then gives the first handle's
// volume serial number as 0 (see cmake/wine-session.sh).
TEST(FileEntry, MarksTellAFileFromAnotherAndFromItselfWrittenTo) {
  ScratchDir dir;
  dir.Write("a.dat", "a");
  dir.Write("b.dat", "b");
  const rtl::FileHandle a = OpenForReading(dir.PathOf("a.dat"));
  const rtl::FileHandle alsoA = OpenForReading(dir.PathOf("a.dat"));
  const rtl::FileHandle b = OpenForReading(dir.PathOf("b.dat"));
  ASSERT_TRUE(a && alsoA && b);
  const rtl::FileMarks before = rtl::MarksOf(a.Get());
  EXPECT_TRUE(before.Known());
  EXPECT_EQ(rtl::SameFile(before, rtl::MarksOf(alsoA.Get())), rtl::Sameness::Same);
  EXPECT_EQ(rtl::SameFile(before, rtl::MarksOf(b.Get())), rtl::Sameness::Different);
  EXPECT_TRUE(rtl::Unchanged(before, rtl::MarksOf(alsoA.Get())));
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(alsoA.Get(), "grown", 5, &written, nullptr));
  EXPECT_FALSE(rtl::Unchanged(before, rtl::MarksOf(a.Get()))) << "a file written to since";
  EXPECT_EQ(rtl::SameFile(before, rtl::MarksOf(a.Get())), rtl::Sameness::Same);
}

TEST(FileEntry, AnIdentityOpensItsFileThroughAHandleOnTheFolder) {
  ScratchDir dir;
  dir.Write("a.dat", "a");
  const rtl::FileHandle a = OpenForReading(dir.PathOf("a.dat"));
  const auto id = rtl::IdentityOf(a.Get());
  ASSERT_TRUE(id);
  const rtl::FileHandle folder = rtl::OpenEntry(testing_support::Exact(dir.Path()), FILE_READ_ATTRIBUTES);
  const rtl::FileHandle byId = rtl::OpenById(folder.Get(), *id, FILE_READ_ATTRIBUTES);
  ASSERT_TRUE(byId);
  EXPECT_EQ(rtl::IdentityOf(byId.Get()), id);
}

// An index is unique only within its volume: a system that opens another volume's file of the
// same index (or any other file) must not have it taken for the one asked for.
TEST(FileEntry, AFileOpenedByIdentityIsCheckedToBeTheOneAskedFor) {
  ScratchDir dir;
  dir.Write("a.dat", "a");
  dir.Write("b.dat", "b");
  static std::string other;
  other = dir.PathOf("b.dat");
  const testing_support::ImportHook openById(
      "kernel32.dll", "OpenFileById",
      reinterpret_cast<void*>(
          +[](HANDLE, LPFILE_ID_DESCRIPTOR, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD flags) -> HANDLE {
            return ::CreateFileA(other.c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr);
          }));
  const rtl::FileHandle a = OpenForReading(dir.PathOf("a.dat"));
  const auto id = rtl::IdentityOf(a.Get());
  ASSERT_TRUE(id);
  const rtl::FileHandle folder = rtl::OpenEntry(testing_support::Exact(dir.Path()), FILE_READ_ATTRIBUTES);
  EXPECT_FALSE(rtl::OpenById(folder.Get(), *id, FILE_READ_ATTRIBUTES));
}
