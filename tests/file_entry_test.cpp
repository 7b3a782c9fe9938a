// What tells one open file from another, and a file opened by its identity.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "rtl/exact_path.h"
#include "rtl/file_entry.h"
#include "rtl/handles.h"
#include "tests/support/exact_path.h"
#include "tests/support/import_hook.h"
#include "tests/support/refused_queries.h"
#include "tests/support/scratch_dir.h"

using testing_support::ScratchDir;

namespace {

rtl::FileHandle OpenForReading(const std::string& path) {
  return rtl::FileHandle(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Two files of a scratch folder, a.dat and b.dat, each open for reading and writing.
class FileEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("a.dat", "a");
    dir_.Write("b.dat", "b");
    a_ = OpenForReading(dir_.PathOf("a.dat"));
    b_ = OpenForReading(dir_.PathOf("b.dat"));
    ASSERT_TRUE(a_ && b_);
  }

  ScratchDir dir_;
  rtl::FileHandle a_;
  rtl::FileHandle b_;
};

}  // namespace

// A file renamed by another handle is not looked at here: Wine then gives the first handle's
// volume serial number as 0 (see cmake/wine-session.sh).
TEST_F(FileEntry, MarksTellAFileFromAnotherAndFromItselfWrittenTo) {
  const rtl::FileHandle alsoA = OpenForReading(dir_.PathOf("a.dat"));
  ASSERT_TRUE(alsoA);
  const rtl::FileMarks before = rtl::MarksOf(a_.Get());
  EXPECT_TRUE(before.Known());
  EXPECT_EQ(rtl::SameFile(before, rtl::MarksOf(alsoA.Get())), rtl::Sameness::Same);
  EXPECT_EQ(rtl::SameFile(before, rtl::MarksOf(b_.Get())), rtl::Sameness::Different);
  EXPECT_TRUE(rtl::Unchanged(before, rtl::MarksOf(alsoA.Get())));
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(alsoA.Get(), "grown", 5, &written, nullptr));
  EXPECT_FALSE(rtl::Unchanged(before, rtl::MarksOf(a_.Get()))) << "a file written to since";
  EXPECT_EQ(rtl::SameFile(before, rtl::MarksOf(a_.Get())), rtl::Sameness::Same);
}

// A system older than Windows 8 refuses the 128-bit identity: the marks fall back to the 64-bit
// one, and a file's marks, taken again or compared with another's, still take the one the other
// side holds.
namespace {

BOOL WINAPI NoLongIdentity(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* information, DWORD size);
std::unique_ptr<testing_support::ImportHook> noLongIdentity;

BOOL WINAPI NoLongIdentity(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* information, DWORD size) {
  constexpr auto kFileIdInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);
  if (kind == kFileIdInfo) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return testing_support::OriginalOf<decltype(&NoLongIdentity)>(*noLongIdentity)(file, kind, information, size);
}

}  // namespace

TEST_F(FileEntry, MarksTakeOnlyTheIdentitiesThatDecide) {
  const rtl::FileMarks strongest = rtl::MarksOf(a_.Get());
  ASSERT_TRUE(strongest.longId) << "Wine, like Windows 8 and later, tells the 128-bit identity";
  EXPECT_FALSE(strongest.id) << "the 64-bit identity adds nothing to telling files apart";
  EXPECT_FALSE(strongest.index) << "not asked for";

  rtl::FileMarks old;
  {
    noLongIdentity = std::make_unique<testing_support::ImportHook>("kernel32.dll", "GetFileInformationByHandleEx",
                                                                   reinterpret_cast<void*>(&NoLongIdentity));
    old = rtl::MarksOf(a_.Get());
    noLongIdentity.reset();
  }
  ASSERT_FALSE(old.longId);
  ASSERT_TRUE(old.id) << "the fallback where the 128-bit identity is refused";
  const rtl::FileMarks like = rtl::MarksLike(a_.Get(), old);
  EXPECT_TRUE(like.id);
  EXPECT_EQ(rtl::SameFile(old, like), rtl::Sameness::Same);
  EXPECT_EQ(rtl::SameFile(old, rtl::MarksLike(b_.Get(), old)), rtl::Sameness::Different);
  // With times and sizes alike, a side that tells a 128-bit identity and one that tells no
  // identity it shares are still two files.
  rtl::FileMarks onlyTimes = strongest;
  onlyTimes.longId.reset();
  EXPECT_EQ(rtl::SameFile(strongest, onlyTimes), rtl::Sameness::Different);
  EXPECT_EQ(rtl::SameFile(onlyTimes, strongest), rtl::Sameness::Different);

  // Marks taken again keep the identities and take the size anew.
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(a_.Get(), "grown", 5, &written, nullptr));
  const rtl::FileMarks again = rtl::MarksAgain(a_.Get(), strongest);
  EXPECT_EQ(again.longId, strongest.longId);
  EXPECT_FALSE(rtl::Unchanged(strongest, again));
}

// The index a folder's listing is compared with costs no second question of the volume, which
// the 128-bit identity asked already: the system's call that tells index and volume together is
// not made. Where the index alone is refused, that call still tells it.
namespace {

int volumeAsked = 0;
std::unique_ptr<testing_support::ImportHook> countVolumeQueries;
BOOL WINAPI CountedInformation(HANDLE file, BY_HANDLE_FILE_INFORMATION* information) {
  ++volumeAsked;
  return testing_support::OriginalOf<decltype(&CountedInformation)>(*countVolumeQueries)(file, information);
}

}  // namespace

TEST_F(FileEntry, TheIndexAskedForIsTheSystemsWithoutAskingTheVolumeAgain) {
  BY_HANDLE_FILE_INFORMATION system{};
  ASSERT_TRUE(::GetFileInformationByHandle(a_.Get(), &system));
  const std::uint64_t systemIndex = (std::uint64_t{system.nFileIndexHigh} << 32) | system.nFileIndexLow;

  rtl::FileMarks marks;
  rtl::FileMarks later;
  const rtl::FileMarks withoutIndex = rtl::MarksOf(a_.Get());
  {
    volumeAsked = 0;
    countVolumeQueries = std::make_unique<testing_support::ImportHook>("kernel32.dll", "GetFileInformationByHandle",
                                                                       reinterpret_cast<void*>(&CountedInformation));
    marks = rtl::MarksOf(a_.Get(), rtl::Index::Wanted);
    later = rtl::MarksAgain(a_.Get(), withoutIndex, rtl::Index::Wanted);
    countVolumeQueries.reset();
  }
  ASSERT_TRUE(marks.longId && marks.index);
  EXPECT_EQ(*marks.index, systemIndex);
  EXPECT_EQ(later.index, marks.index) << "asked for after the identities were taken";
  EXPECT_EQ(volumeAsked, 0) << "the volume was asked twice of one handle";
  EXPECT_NE(*rtl::MarksOf(b_.Get(), rtl::Index::Wanted).index, systemIndex);

  {
    const testing_support::IndexAloneRefused refused;
    marks = rtl::MarksOf(a_.Get(), rtl::Index::Wanted);
  }
  ASSERT_TRUE(marks.index) << "the fallback where the index alone is refused";
  EXPECT_EQ(*marks.index, systemIndex);
}

TEST_F(FileEntry, AnIdentityOpensItsFileThroughAHandleOnTheFolder) {
  const rtl::FileMarks marks = rtl::MarksOf(a_.Get(), rtl::Index::Wanted);
  ASSERT_TRUE(marks.index);
  const rtl::FileHandle folder = rtl::OpenEntry(testing_support::Exact(dir_.Path()), FILE_READ_ATTRIBUTES);
  const rtl::FileHandle byId = rtl::OpenById(folder.Get(), marks, FILE_READ_ATTRIBUTES);
  ASSERT_TRUE(byId);
  EXPECT_EQ(rtl::IdentityOf(byId.Get()), rtl::IdentityOf(a_.Get()));
  EXPECT_FALSE(rtl::OpenById(folder.Get(), rtl::MarksOf(a_.Get()), FILE_READ_ATTRIBUTES)) << "marks without an index";
}

// An index is unique only within its volume: a system that opens another volume's file of the
// same index (or any other file) must not have it taken for the one asked for.
TEST_F(FileEntry, AFileOpenedByIdentityIsCheckedToBeTheOneAskedFor) {
  static std::string other;
  other = dir_.PathOf("b.dat");
  const testing_support::ImportHook openById(
      "kernel32.dll", "OpenFileById",
      reinterpret_cast<void*>(
          +[](HANDLE, LPFILE_ID_DESCRIPTOR, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD flags) -> HANDLE {
            return ::CreateFileA(other.c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr);
          }));
  const rtl::FileMarks marks = rtl::MarksOf(a_.Get(), rtl::Index::Wanted);
  ASSERT_TRUE(marks.index);
  const rtl::FileHandle folder = rtl::OpenEntry(testing_support::Exact(dir_.Path()), FILE_READ_ATTRIBUTES);
  EXPECT_FALSE(rtl::OpenById(folder.Get(), marks, FILE_READ_ATTRIBUTES));
}
