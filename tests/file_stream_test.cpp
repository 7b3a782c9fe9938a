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

// A stream's marks keep the identities taken through its handle the first time, and tell the
// file's size as it is at each call.
TEST(TFileStream, MarksKeepTheFilesIdentitiesAndTellItsSizeAnew) {
  const testing_support::ScratchDir dir;
  rtl::TFileStream stream(testing_support::Exact(dir.PathOf("made.dat")), rtl::FileMode::CreateNew);
  stream.WriteBuffer("made", 4);
  ASSERT_FALSE(stream.Marks().id) << "the 128-bit identity alone, where the system tells it";
  const rtl::FileMarks first = stream.Marks(rtl::Index::Wanted);
  ASSERT_TRUE(first.index && first.size) << "the 64-bit index taken once asked for";
  EXPECT_EQ(*first.size, 4);
  stream.WriteBuffer(", grown", 7);
  const rtl::FileMarks again = stream.Marks();
  EXPECT_EQ(again.longId, first.longId);
  EXPECT_EQ(again.index, first.index);
  ASSERT_TRUE(again.size);
  EXPECT_EQ(*again.size, 11);
  EXPECT_FALSE(rtl::Unchanged(first, again));
}

// A file's attributes and how many names it has, told by the system's cheap queries as its one
// costly call tells them.
TEST(TFileStream, StateIsWhatTheSystemTells) {
  const testing_support::ScratchDir dir;
  dir.Write("kept.dat", "kept");
  const std::string path = dir.PathOf("kept.dat");
  ASSERT_TRUE(::CreateHardLinkA(dir.PathOf("second name.dat").c_str(), path.c_str(), nullptr));
  ASSERT_TRUE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  const rtl::TFileStream stream(testing_support::Exact(path), rtl::FileMode::OpenReadExclusive);
  BY_HANDLE_FILE_INFORMATION system{};
  ASSERT_TRUE(::GetFileInformationByHandle(stream.Handle(), &system));
  const auto told = rtl::StateOf(stream.Handle());
  ASSERT_TRUE(told);
  EXPECT_EQ(told->attributes, system.dwFileAttributes);
  EXPECT_EQ(told->links, 2u) << "the file has a second name";
  ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}
