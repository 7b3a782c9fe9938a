// PendingFile on its own: a new file that takes another's place whole, with its attributes but
// read-only, or leaves nothing behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rtl/errors.h"
#include "rtl/file_stream.h"
#include "rtl/held_folder.h"
#include "rtl/pending_file.h"
#include "tests/support/exact_path.h"
#include "tests/support/file_holder.h"
#include "tests/support/import_hook.h"
#include "tests/support/links.h"
#include "tests/support/refused_queries.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/text.h"
#include "tests/support/time_limit.h"
#include "tests/support/windows_rules.h"

using testing_support::ScratchDir;

namespace {

class PendingFileTest : public ::testing::Test {
 protected:
  // Writes bytes into a pending file beside target and puts it in place of target.
  void ReplaceWith(const std::string& bytes) {
    rtl::PendingFile copy(folder_, target_, ".new");
    copy.Stream().WriteBuffer(bytes.data(), bytes.size());
    rtl::TFileStream old(target_, rtl::FileMode::OpenReadExclusive);
    copy.Replace(old);
  }

  const testing_support::TimeLimit limit_{testing_support::kReplaceTestTimeLimitMs, "a replace"};
  ScratchDir dir_;
  const rtl::HeldFolder folder_{testing_support::Exact(dir_.Path())};
  const rtl::ExactPath target_ = folder_.PathOf("settings.dat");
};

}  // namespace

TEST_F(PendingFileTest, TakesTheOldFilesPlaceWithItsAttributesButReadOnly) {
  const testing_support::ReadOnlyFilesResistReplace windows;
  dir_.Write("settings.dat", "old bytes");
  ASSERT_TRUE(::SetFileAttributesA(target_.Ansi().c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  ReplaceWith("new bytes");
  EXPECT_EQ(dir_.Read("settings.dat"), "new bytes");
  EXPECT_EQ(::GetFileAttributesA(target_.Ansi().c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_FALSE(dir_.Exists("settings.dat.new"));
  ::SetFileAttributesA(target_.Ansi().c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Put in place of a name that the run never read, under Windows' rule for read-only files: a
// read-only file there that has no other name is replaced, its attribute lifted; one that has a
// name outside the folder too keeps its bytes and its attribute there, and the copy goes.
TEST_F(PendingFileTest, PutInPlaceLiftsReadOnlyOnlyOffAFileWithNoOtherName) {
  const testing_support::ReadOnlyFilesResistReplace windows;
  const auto put = [&](const std::string& bytes) {
    rtl::PendingFile copy(folder_, target_, ".new");
    copy.Stream().WriteBuffer(bytes.data(), bytes.size());
    copy.PutInPlace();
  };
  dir_.Write("settings.dat", "old bytes");
  ASSERT_TRUE(::SetFileAttributesA(target_.Ansi().c_str(), FILE_ATTRIBUTE_READONLY));
  put("new bytes");
  EXPECT_EQ(dir_.Read("settings.dat"), "new bytes");
  EXPECT_EQ(::GetFileAttributesA(target_.Ansi().c_str()) & FILE_ATTRIBUTE_READONLY, 0u);

  const ScratchDir outside;
  outside.Write("shared.dat", "outside bytes");
  const std::string shared = outside.PathOf("shared.dat");
  ASSERT_TRUE(::DeleteFileA(target_.Ansi().c_str()));
  ASSERT_TRUE(
      testing_support::MakeHardLink(testing_support::FromAnsi(target_.Ansi()), testing_support::FromAnsi(shared)));
  ASSERT_TRUE(::SetFileAttributesA(shared.c_str(), FILE_ATTRIBUTE_READONLY));
  const DWORD attributes = ::GetFileAttributesA(shared.c_str());
  EXPECT_THROW(put("new bytes"), rtl::EFReplaceError);
  EXPECT_EQ(outside.Read("shared.dat"), "outside bytes");
  EXPECT_EQ(::GetFileAttributesA(shared.c_str()), attributes);
  EXPECT_FALSE(dir_.Exists("settings.dat.new"));
  ::SetFileAttributesA(shared.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A read-only file with a second name has the attribute lifted for the replace, and given back
// to the name that keeps it, which the file's index finds. Where no index is told, it is not
// lifted: the second name would keep the file writable for good.
namespace {

BOOL WINAPI NoInformation(HANDLE, BY_HANDLE_FILE_INFORMATION*) {
  ::SetLastError(ERROR_INVALID_FUNCTION);
  return FALSE;
}

}  // namespace

TEST_F(PendingFileTest, ReadOnlyIsNotLiftedOffAFileThatNoIndexFindsAgain) {
  const testing_support::ReadOnlyFilesResistReplace windows;
  const ScratchDir outside;
  const std::string second = outside.PathOf("second name.dat");
  const testing_support::FilesOpenByIdAnywhere volume({testing_support::FromAnsi(second)});
  dir_.Write("settings.dat", "old bytes");
  ASSERT_TRUE(
      testing_support::MakeHardLink(testing_support::FromAnsi(second), testing_support::FromAnsi(target_.Ansi())));
  ASSERT_TRUE(::SetFileAttributesA(target_.Ansi().c_str(), FILE_ATTRIBUTE_READONLY));
  {
    const testing_support::IndexAloneRefused refused;
    const testing_support::ImportHook noInformation("kernel32.dll", "GetFileInformationByHandle",
                                                    reinterpret_cast<void*>(&NoInformation));
    EXPECT_THROW(ReplaceWith("new bytes"), rtl::EFReplaceError);
  }
  EXPECT_EQ(dir_.Read("settings.dat"), "old bytes");
  EXPECT_NE(::GetFileAttributesA(second.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_FALSE(dir_.Exists("settings.dat.new"));
  ::SetFileAttributesA(second.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(PendingFileTest, OneThatNeverTakesAPlaceLeavesNothingBehind) {
  {
    rtl::PendingFile copy(folder_, target_, ".new");
    copy.Stream().WriteBuffer("half", 4);
  }
  EXPECT_FALSE(dir_.Exists("settings.dat.new"));
}

TEST_F(PendingFileTest, IsNeverMadeOverAnEntryThatCannotBeRemoved) {
  dir_.MakeDir("settings.dat.new");
  EXPECT_THROW(rtl::PendingFile copy(folder_, target_, ".new"), rtl::EFCreateError);
  EXPECT_NE(::GetFileAttributesA(dir_.PathOf("settings.dat.new").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

namespace {

// Another program's act, played once inside the replace's call of a function, just before or
// just after the real call: the moment is hit every time.
struct Planted {
  std::function<void()> act;
  bool done = false;
};
Planted planted;
std::unique_ptr<testing_support::ImportHook> plantHook;

void ActOnce() {
  if (planted.done || !planted.act) return;
  planted.done = true;
  planted.act();
}

BOOL WINAPI FlushThenAct(HANDLE file) {
  const BOOL flushed = testing_support::OriginalOf<decltype(&::FlushFileBuffers)>(*plantHook)(file);
  ActOnce();
  return flushed;
}

// After the close of the first handle open on the target: the old file, let go of by the replace.
std::wstring closedName;
BOOL WINAPI CloseThenAct(HANDLE handle) {
  wchar_t path[1024];
  const DWORD length = ::GetFinalPathNameByHandleW(handle, path, 1024, 0);
  const std::wstring name(path, length < 1024 ? length : 0);
  const BOOL closed = testing_support::OriginalOf<decltype(&::CloseHandle)>(*plantHook)(handle);
  if (name.size() >= closedName.size() &&
      name.compare(name.size() - closedName.size(), closedName.size(), closedName) == 0) {
    ActOnce();
  }
  return closed;
}

BOOL WINAPI ActThenRename(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size) {
  if (kind == FileRenameInfo) ActOnce();
  return testing_support::OriginalOf<decltype(&::SetFileInformationByHandle)>(*plantHook)(file, kind, info, size);
}

class PendingFileAttacked : public PendingFileTest {
 protected:
  void TearDown() override {
    plantHook.reset();
    planted = Planted{};
  }

  // From the host, as Wine lets a host program do under a held file: the copy's name is given
  // to what command makes there, the copy itself moved aside.
  void SwapTheCopyFor(const std::string& make) {
    const std::string copy = testing_support::WineUnixPath(testing_support::FromAnsi(target_.Ansi() + ".new"));
    planted.act = [copy, make] {
      ASSERT_TRUE(
          testing_support::RunHostCommand("mv '" + copy + "' '" + copy + ".aside' && " + make + " '" + copy + "'"));
    };
  }

  // What another program may leave under a name, made by the host's commands.
  struct Thing {
    const char* name;
    std::string make;  // a command that takes the name last
  };
  const std::vector<Thing> things_ = {
      {"a plain file", "printf planted >"},
      {"a FIFO", "mkfifo"},
      {"a link into a loop", "ln -s loop.dat"},
  };
};

}  // namespace

// What the copy's name holds just before the rename is what the rename puts in place: anything
// but the copy itself is refused then, with the target as it was.
TEST_F(PendingFileAttacked, ACopySwappedBeforeTheRenameIsRefusedAndTheTargetKept) {
  for (const Thing& thing : things_) {
    SCOPED_TRACE(thing.name);
    dir_.Write("settings.dat", "old bytes");
    SwapTheCopyFor(thing.make);
    plantHook = std::make_unique<testing_support::ImportHook>("kernel32.dll", "FlushFileBuffers",
                                                              reinterpret_cast<void*>(FlushThenAct));
    EXPECT_THROW(ReplaceWith("new bytes"), rtl::EFReplaceError);
    plantHook.reset();
    ASSERT_TRUE(planted.done);
    EXPECT_EQ(dir_.Read("settings.dat"), "old bytes");
    const std::string host = testing_support::WineUnixPath(testing_support::FromAnsi(target_.Ansi()));
    testing_support::RunHostCommand("rm -f '" + host + ".new' '" + host + ".new.aside'");
    planted = Planted{};
  }
}

// Under Wine the rename acts on whatever the copy's name holds at that moment: what took the
// target's name must be the copy, or the run says so.
TEST_F(PendingFileAttacked, ACopySwappedDuringTheRenameIsReported) {
  dir_.Write("settings.dat", "old bytes");
  SwapTheCopyFor("printf planted >");
  plantHook = std::make_unique<testing_support::ImportHook>("kernel32.dll", "SetFileInformationByHandle",
                                                            reinterpret_cast<void*>(ActThenRename));
  EXPECT_THROW(ReplaceWith("new bytes"), rtl::EFReplaceError);
  ASSERT_TRUE(planted.done);
}

// A save by another program between the close of the old file and the rename would be lost
// under the copy: it is kept, and the replace reported.
TEST_F(PendingFileAttacked, ASaveInTheLastMomentIsKeptAndReported) {
  const struct {
    const char* name;
    std::function<void(const ScratchDir&)> save;
  } saves[] = {
      {"written in place", [](const ScratchDir& dir) { dir.Write("settings.dat", "saved bytes, longer"); }},
      {"renamed over it",
       [](const ScratchDir& dir) {
         dir.Write("saved.tmp", "saved bytes, longer");
         EXPECT_TRUE(::MoveFileExA(dir.PathOf("saved.tmp").c_str(), dir.PathOf("settings.dat").c_str(),
                                   MOVEFILE_REPLACE_EXISTING));
       }},
  };
  for (const auto& save : saves) {
    SCOPED_TRACE(save.name);
    dir_.Write("settings.dat", "old bytes");
    planted.act = [this, &save] { save.save(dir_); };
    closedName = L"\\settings.dat";
    plantHook = std::make_unique<testing_support::ImportHook>("kernel32.dll", "CloseHandle",
                                                              reinterpret_cast<void*>(CloseThenAct));
    EXPECT_THROW(ReplaceWith("new bytes"), rtl::EFReplaceError);
    plantHook.reset();
    ASSERT_TRUE(planted.done);
    EXPECT_EQ(dir_.Read("settings.dat"), "saved bytes, longer") << "the save was lost";
    EXPECT_FALSE(dir_.Exists("settings.dat.new"));
    planted = Planted{};
  }
}

// Only the file that was read has its read-only attribute lifted: another program's read-only
// file put under the name in the meantime keeps it.
TEST_F(PendingFileAttacked, OnlyTheFileReadHasItsReadOnlyLifted) {
  const testing_support::ReadOnlyFilesResistReplace windows;
  dir_.Write("settings.dat", "old bytes");
  ASSERT_TRUE(::SetFileAttributesA(target_.Ansi().c_str(), FILE_ATTRIBUTE_READONLY));
  planted.act = [this] {
    ASSERT_TRUE(::MoveFileA(target_.Ansi().c_str(), dir_.PathOf("moved.dat").c_str()));
    dir_.Write("settings.dat", "another program's file");
    ASSERT_TRUE(::SetFileAttributesA(target_.Ansi().c_str(), FILE_ATTRIBUTE_READONLY));
  };
  plantHook = std::make_unique<testing_support::ImportHook>("kernel32.dll", "SetFileInformationByHandle",
                                                            reinterpret_cast<void*>(ActThenRename));
  EXPECT_THROW(ReplaceWith("new bytes"), rtl::EFReplaceError);
  plantHook.reset();
  ASSERT_TRUE(planted.done);
  EXPECT_EQ(dir_.Read("settings.dat"), "another program's file");
  EXPECT_NE(::GetFileAttributesA(target_.Ansi().c_str()) & FILE_ATTRIBUTE_READONLY, 0u) << "another file's attribute";
  EXPECT_NE(::GetFileAttributesA(dir_.PathOf("moved.dat").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  ::SetFileAttributesA(target_.Ansi().c_str(), FILE_ATTRIBUTE_NORMAL);
  ::SetFileAttributesA(dir_.PathOf("moved.dat").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The folder was swapped for a link to another one since it was taken hold of: a copy made
// through its name lands there, and is removed again at once.
TEST_F(PendingFileTest, ACopyMadeInAFolderSwappedAwayIsRemovedAndRefused) {
  ScratchDir parent;
  parent.MakeDir("engine");
  parent.MakeDir("other");
  const rtl::HeldFolder engine(testing_support::Exact(parent.PathOf("engine\\")));
  const testing_support::FolderSwap swap(testing_support::FromAnsi(parent.PathOf("engine")),
                                         testing_support::FromAnsi(parent.PathOf("other")));
  ASSERT_TRUE(swap.Done());
  EXPECT_THROW(rtl::PendingFile copy(engine, engine.PathOf("settings.dat"), ".new"), rtl::EFCreateError);
  EXPECT_FALSE(parent.Exists("other\\settings.dat.new"));
}
