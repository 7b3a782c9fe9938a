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

TEST(FileEntry, MarksTakeOnlyTheIdentitiesThatDecide) {
  ScratchDir dir;
  dir.Write("a.dat", "a");
  dir.Write("b.dat", "b");
  const rtl::FileHandle a = OpenForReading(dir.PathOf("a.dat"));
  const rtl::FileHandle b = OpenForReading(dir.PathOf("b.dat"));
  ASSERT_TRUE(a && b);
  const rtl::FileMarks strongest = rtl::MarksOf(a.Get());
  ASSERT_TRUE(strongest.longId) << "Wine, like Windows 8 and later, tells the 128-bit identity";
  EXPECT_FALSE(strongest.id) << "the 64-bit identity adds nothing to telling files apart";
  EXPECT_FALSE(strongest.index) << "not asked for";

  rtl::FileMarks old;
  {
    noLongIdentity = std::make_unique<testing_support::ImportHook>("kernel32.dll", "GetFileInformationByHandleEx",
                                                                   reinterpret_cast<void*>(&NoLongIdentity));
    old = rtl::MarksOf(a.Get());
    noLongIdentity.reset();
  }
  ASSERT_FALSE(old.longId);
  ASSERT_TRUE(old.id) << "the fallback where the 128-bit identity is refused";
  const rtl::FileMarks like = rtl::MarksLike(a.Get(), old);
  EXPECT_TRUE(like.id);
  EXPECT_EQ(rtl::SameFile(old, like), rtl::Sameness::Same);
  EXPECT_EQ(rtl::SameFile(old, rtl::MarksLike(b.Get(), old)), rtl::Sameness::Different);
  // With times and sizes alike, a side that tells a 128-bit identity and one that tells no
  // identity it shares are still two files.
  rtl::FileMarks onlyTimes = strongest;
  onlyTimes.longId.reset();
  EXPECT_EQ(rtl::SameFile(strongest, onlyTimes), rtl::Sameness::Different);
  EXPECT_EQ(rtl::SameFile(onlyTimes, strongest), rtl::Sameness::Different);

  // Marks taken again keep the identities and take the size anew.
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(a.Get(), "grown", 5, &written, nullptr));
  const rtl::FileMarks again = rtl::MarksAgain(a.Get(), strongest);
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

std::unique_ptr<testing_support::ImportHook> noIndexAlone;
LONG WINAPI NoIndexAlone(HANDLE file, void* io, void* information, ULONG size, int kind) {
  constexpr int kFileInternalInformation = 6;
  if (kind == kFileInternalInformation) return static_cast<LONG>(0xC0000003L);  // STATUS_INVALID_INFO_CLASS
  return testing_support::OriginalOf<decltype(&NoIndexAlone)>(*noIndexAlone)(file, io, information, size, kind);
}

}  // namespace

TEST(FileEntry, TheIndexAskedForIsTheSystemsWithoutAskingTheVolumeAgain) {
  ScratchDir dir;
  dir.Write("a.dat", "a");
  dir.Write("b.dat", "b");
  const rtl::FileHandle a = OpenForReading(dir.PathOf("a.dat"));
  const rtl::FileHandle b = OpenForReading(dir.PathOf("b.dat"));
  ASSERT_TRUE(a && b);
  BY_HANDLE_FILE_INFORMATION system{};
  ASSERT_TRUE(::GetFileInformationByHandle(a.Get(), &system));
  const std::uint64_t systemIndex = (std::uint64_t{system.nFileIndexHigh} << 32) | system.nFileIndexLow;

  rtl::FileMarks marks;
  rtl::FileMarks later;
  const rtl::FileMarks withoutIndex = rtl::MarksOf(a.Get());
  {
    volumeAsked = 0;
    countVolumeQueries = std::make_unique<testing_support::ImportHook>("kernel32.dll", "GetFileInformationByHandle",
                                                                       reinterpret_cast<void*>(&CountedInformation));
    marks = rtl::MarksOf(a.Get(), rtl::Index::Wanted);
    later = rtl::MarksAgain(a.Get(), withoutIndex, rtl::Index::Wanted);
    countVolumeQueries.reset();
  }
  ASSERT_TRUE(marks.longId && marks.index);
  EXPECT_EQ(*marks.index, systemIndex);
  EXPECT_EQ(later.index, marks.index) << "asked for after the identities were taken";
  EXPECT_EQ(volumeAsked, 0) << "the volume was asked twice of one handle";
  EXPECT_NE(*rtl::MarksOf(b.Get(), rtl::Index::Wanted).index, systemIndex);

  {
    noIndexAlone = std::make_unique<testing_support::ImportHook>("ntdll.dll", "NtQueryInformationFile",
                                                                 reinterpret_cast<void*>(&NoIndexAlone));
    marks = rtl::MarksOf(a.Get(), rtl::Index::Wanted);
    noIndexAlone.reset();
  }
  ASSERT_TRUE(marks.index) << "the fallback where the index alone is refused";
  EXPECT_EQ(*marks.index, systemIndex);
}

TEST(FileEntry, AnIdentityOpensItsFileThroughAHandleOnTheFolder) {
  ScratchDir dir;
  dir.Write("a.dat", "a");
  const rtl::FileHandle a = OpenForReading(dir.PathOf("a.dat"));
  const rtl::FileMarks marks = rtl::MarksOf(a.Get(), rtl::Index::Wanted);
  ASSERT_TRUE(marks.index);
  const rtl::FileHandle folder = rtl::OpenEntry(testing_support::Exact(dir.Path()), FILE_READ_ATTRIBUTES);
  const rtl::FileHandle byId = rtl::OpenById(folder.Get(), marks, FILE_READ_ATTRIBUTES);
  ASSERT_TRUE(byId);
  EXPECT_EQ(rtl::IdentityOf(byId.Get()), rtl::IdentityOf(a.Get()));
  EXPECT_FALSE(rtl::OpenById(folder.Get(), rtl::MarksOf(a.Get()), FILE_READ_ATTRIBUTES)) << "marks without an index";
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
  const rtl::FileMarks marks = rtl::MarksOf(a.Get(), rtl::Index::Wanted);
  ASSERT_TRUE(marks.index);
  const rtl::FileHandle folder = rtl::OpenEntry(testing_support::Exact(dir.Path()), FILE_READ_ATTRIBUTES);
  EXPECT_FALSE(rtl::OpenById(folder.Get(), marks, FILE_READ_ATTRIBUTES));
}
