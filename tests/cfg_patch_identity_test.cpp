// Which file the configuration file's name holds, told by the file's identity: a folder's own
// file is patched on every file system that opens it, even where a query is not answered; a
// link is refused however the system shows it; attributes follow the file, not the name.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "rtl/errors.h"
#include "tests/support/file_holder.h"
#include "tests/support/import_hook.h"
#include "tests/support/links.h"
#include "tests/support/patch_in_folder.h"
#include "tests/support/sample_engine.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/text.h"
#include "tests/support/time_limit.h"
#include "tests/support/windows_rules.h"

using namespace testing_support;

namespace {

// A query that fails on every handle with the error a file system gives for it.
enum class Query { None, FinalPath, AttributeTag, Information };
struct QueryFailure {
  const char* fileSystem;
  Query query;
  DWORD error;
};
QueryFailure failing{};
std::unique_ptr<ImportHook> failingHook;

DWORD WINAPI FinalPathFails(HANDLE, LPWSTR, DWORD, DWORD) {
  ::SetLastError(failing.error);
  return 0;
}

BOOL WINAPI AttributeTagFails(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size) {
  if (kind != FileAttributeTagInfo) {
    return OriginalOf<decltype(&::GetFileInformationByHandleEx)>(*failingHook)(file, kind, info, size);
  }
  ::SetLastError(failing.error);
  return FALSE;
}

BOOL WINAPI InformationFails(HANDLE, LPBY_HANDLE_FILE_INFORMATION) {
  ::SetLastError(failing.error);
  return FALSE;
}

// As the file systems that deployers keep engines on are reported to fail them.
constexpr QueryFailure kFailures[] = {
    {"every query answered", Query::None, 0},
    {"a RAM disk or a mounted image: no final path", Query::FinalPath, ERROR_INVALID_FUNCTION},
    {"a WinFsp volume: no final path", Query::FinalPath, ERROR_CANT_ACCESS_FILE},
    {"a Dokan volume: no final path", Query::FinalPath, ERROR_FILE_NOT_FOUND},
    {"a share with an unreadable parent: no final path", Query::FinalPath, ERROR_ACCESS_DENIED},
    {"no attribute tag", Query::AttributeTag, ERROR_INVALID_PARAMETER},
    {"no identity", Query::Information, ERROR_INVALID_FUNCTION},
};

// Makes one query fail for as long as it lives.
class FailingQuery {
 public:
  explicit FailingQuery(const QueryFailure& failure) {
    failing = failure;
    switch (failure.query) {
      case Query::None: break;
      case Query::FinalPath: Hook("GetFinalPathNameByHandleW", FinalPathFails); break;
      case Query::AttributeTag: Hook("GetFileInformationByHandleEx", AttributeTagFails); break;
      case Query::Information: Hook("GetFileInformationByHandle", InformationFails); break;
    }
  }
  ~FailingQuery() { failingHook.reset(); }
  FailingQuery(const FailingQuery&) = delete;
  FailingQuery& operator=(const FailingQuery&) = delete;

 private:
  template <class Fn>
  static void Hook(const char* name, Fn replacement) {
    failingHook = std::make_unique<ImportHook>("kernel32.dll", name, reinterpret_cast<void*>(replacement));
  }
};

class CfgPatchIdentity : public ::testing::Test {
 protected:
  // Every patch waits a second at the most; a test that passes the limit retried forever.
  const testing_support::TimeLimit limit_{testing_support::kReplaceTestTimeLimitMs,
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  ScratchDir dir_;
  ScratchDir outside_;
  const std::string CfgFileName = dir_.PathOf("IDAPI32.cfg");
  const std::string before_ = MakeConfig("C:\\OLD\\");
};

}  // namespace

TEST_F(CfgPatchIdentity, AQueryTheFileSystemDoesNotAnswerNeverRefusesThePlainFile) {
  for (const QueryFailure& failure : kFailures) {
    SCOPED_TRACE(failure.fileSystem);
    dir_.Write("IDAPI32.cfg", before_);
    {
      const FailingQuery query(failure);
      PatchCfgValue(CfgFileName, kName, kNewValue);
    }
    EXPECT_EQ(dir_.Read("IDAPI32.cfg"), PatchedConfig(before_, kNewValue));
    EXPECT_FALSE(dir_.Exists("IDAPI32.cfg.new"));
  }
}

// Windows opens a link as a link when asked to (here made to, since Wine opens what it leads
// to); where a file system does not answer a query, what remains must still tell the link.
TEST_F(CfgPatchIdentity, ALinkIsRefusedWhicheverQueryGoesUnanswered) {
  outside_.Write("secret.cfg", before_);
  dir_.Write("other.cfg", before_);
  const struct {
    const char* name;
    std::string target;
  } links[] = {{"to a file elsewhere", outside_.PathOf("secret.cfg")},
               {"to a file in the same folder", dir_.PathOf("other.cfg")}};
  for (const auto& link : links) {
    ASSERT_TRUE(testing_support::MakeSymbolicLink(FromAnsi(CfgFileName), FromAnsi(link.target)));
    for (const QueryFailure& failure : kFailures) {
      SCOPED_TRACE(std::string(link.name) + ", " + failure.fileSystem);
      const testing_support::LinksShowAsLinks windows;
      const FailingQuery query(failure);
      EXPECT_THROW(PatchCfgValue(CfgFileName, kName, kNewValue), rtl::EFOpenError);
      EXPECT_FALSE(dir_.Exists("IDAPI32.cfg.new"));
    }
    EXPECT_EQ(testing_support::ReadFileBytes(link.target), before_);
    ASSERT_TRUE(testing_support::RemoveSymbolicLink(FromAnsi(CfgFileName)));
  }
}

// Wine shows a link of its host's file system as the file it leads to, in that file's folder.
TEST_F(CfgPatchIdentity, ALinkToAnotherFolderIsRefusedAsWineShowsIt) {
  outside_.Write("secret.cfg", before_);
  ASSERT_TRUE(testing_support::MakeSymbolicLink(FromAnsi(CfgFileName), FromAnsi(outside_.PathOf("secret.cfg"))));
  EXPECT_THROW(PatchCfgValue(CfgFileName, kName, kNewValue), rtl::EFOpenError);
  EXPECT_EQ(outside_.Read("secret.cfg"), before_);
  EXPECT_FALSE(dir_.Exists("IDAPI32.cfg.new"));
}

// The new file is a new file: it takes the old one's hidden, system and archive attributes, but
// not read-only, which would keep the engine's own tool from saving it.
TEST_F(CfgPatchIdentity, TheNewFileKeepsTheOldOnesAttributesButReadOnly) {
  const testing_support::ReadOnlyFilesResistReplace windows;
  constexpr DWORD kShown = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  const struct {
    const char* name;
    DWORD before;
    DWORD after;
  } cases[] = {
      {"hidden and system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
      {"read-only, hidden and system", kShown, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
      {"read-only", FILE_ATTRIBUTE_READONLY, 0},
      {"none", FILE_ATTRIBUTE_NORMAL, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.Write("IDAPI32.cfg", before_);
    ASSERT_TRUE(::SetFileAttributesA(CfgFileName.c_str(), c.before));
    PatchCfgValue(CfgFileName, kName, kNewValue);
    EXPECT_EQ(dir_.Read("IDAPI32.cfg"), PatchedConfig(before_, kNewValue));
    EXPECT_EQ(::GetFileAttributesA(CfgFileName.c_str()) & kShown, c.after);
    ::SetFileAttributesA(CfgFileName.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// The attribute belongs to the file: a read-only file that keeps another name outside the folder
// keeps it read-only there after its name in the folder took the patched copy.
TEST_F(CfgPatchIdentity, AHardLinkedReadOnlyFileStaysReadOnlyUnderItsOtherName) {
  const testing_support::ReadOnlyFilesResistReplace windows;
  const std::string otherName = outside_.PathOf("kept.cfg");
  const testing_support::FilesOpenByIdAnywhere volume({FromAnsi(otherName)});
  dir_.Write("IDAPI32.cfg", before_);
  ASSERT_TRUE(testing_support::MakeHardLink(FromAnsi(otherName), FromAnsi(CfgFileName)));
  ASSERT_TRUE(::SetFileAttributesA(CfgFileName.c_str(), FILE_ATTRIBUTE_READONLY));
  PatchCfgValue(CfgFileName, kName, kNewValue);
  EXPECT_EQ(dir_.Read("IDAPI32.cfg"), PatchedConfig(before_, kNewValue));
  EXPECT_EQ(::GetFileAttributesA(CfgFileName.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(outside_.Read("kept.cfg"), before_);
  EXPECT_NE(::GetFileAttributesA(otherName.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  ::SetFileAttributesA(otherName.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Another program moves the read-only file aside and puts a file of its own under the name while
// the patch waits for the replace, which never passes. The attribute goes back onto the file the
// patch read, under whatever name it now has, and onto no other.
TEST_F(CfgPatchIdentity, AfterAFailedReplaceTheAttributeGoesBackToTheFileNotToItsName) {
  const testing_support::ReadOnlyFilesResistReplace windows;
  dir_.Write("IDAPI32.cfg", before_);
  ASSERT_TRUE(::SetFileAttributesA(CfgFileName.c_str(), FILE_ATTRIBUTE_READONLY));
  static std::unique_ptr<ImportHook> renameHook;
  static std::unique_ptr<testing_support::FileHolder> holder;
  static const ScratchDir* dir = nullptr;
  dir = &dir_;
  renameHook = std::make_unique<ImportHook>(
      "kernel32.dll", "SetFileInformationByHandle",
      reinterpret_cast<void*>(+[](HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size) -> BOOL {
        if (kind == FileRenameInfo && !holder) {
          const std::string cfg = dir->PathOf("IDAPI32.cfg");
          EXPECT_TRUE(::MoveFileA(cfg.c_str(), dir->PathOf("moved.cfg").c_str()));
          dir->Write("IDAPI32.cfg", "another program's file");
          // Held, it cannot be replaced.
          holder = std::make_unique<testing_support::FileHolder>(cfg, testing_support::HoldMode::AttributesOnly);
        }
        return OriginalOf<decltype(&::SetFileInformationByHandle)>(*renameHook)(file, kind, info, size);
      }));
  EXPECT_THROW(PatchCfgValue(CfgFileName, kName, kNewValue), rtl::EFReplaceError);
  renameHook.reset();
  holder.reset();
  ASSERT_TRUE(dir_.Exists("moved.cfg"));
  EXPECT_EQ(dir_.Read("moved.cfg"), before_);
  EXPECT_NE(::GetFileAttributesA(dir_.PathOf("moved.cfg").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(::GetFileAttributesA(CfgFileName.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_FALSE(dir_.Exists("IDAPI32.cfg.new"));
  ::SetFileAttributesA(dir_.PathOf("moved.cfg").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Under Wine a link to another name in the same folder opens as that file, in this folder: only
// the name that the system gives what opened, and the names the folder lists, tell the link. A
// host's names differ by case, and may end in a dot or a space, which Wine's final path drops.
TEST_F(CfgPatchIdentity, ALinkToAnotherNameInTheFolderIsRefusedAsWineShowsIt) {
  const std::string hostFolder = testing_support::WineUnixPath(FromAnsi(dir_.Path()));
  if (hostFolder.empty()) GTEST_SKIP() << "the names are made by Wine's host";
  for (const char* other : {"IDAPI32.prod.cfg", "IDAPI32.cfg.orig", "idapi32.CFG", "IDAPI32.cfg.", "IDAPI32.cfg "}) {
    SCOPED_TRACE(std::string("linked to \"") + other + "\"");
    dir_.Write("made.cfg", before_);
    ASSERT_TRUE(testing_support::RunHostCommand("cd '" + hostFolder + "' && mv made.cfg '" + other + "' && ln -s '" +
                                                other + "' IDAPI32.cfg"));
    EXPECT_THROW(PatchCfgValue(CfgFileName, kName, kNewValue), rtl::EFOpenError);
    EXPECT_TRUE(testing_support::RunHostCommand("cd '" + hostFolder + "' && [ -L IDAPI32.cfg ] && cmp -s '" + other +
                                                "' IDAPI32.cfg && [ ! -L '" + other + "' ]"))
        << "the link was replaced, or what it leads to changed";
    EXPECT_EQ(testing_support::ReadFileBytes(FromAnsi(CfgFileName)), before_);
    EXPECT_FALSE(dir_.Exists("IDAPI32.cfg.new"));
    ASSERT_TRUE(testing_support::RunHostCommand("cd '" + hostFolder + "' && rm IDAPI32.cfg '" + other + "'"));
  }
}

// Under Wine a file whose real path is longer than the host can name has no final path: a link
// to a private file that deep would have it copied into the folder, where it is no longer private.
TEST_F(CfgPatchIdentity, ALinkToAFileDeeperThanTheHostCanNameIsRefused) {
  const testing_support::DeepFolder deep(FromAnsi(outside_.PathOf("deep")));
  if (!deep.Done()) GTEST_SKIP() << "the folder is made by Wine's host";
  const std::string privateFile = outside_.PathOf("deep\\private.cfg");
  testing_support::WriteFileBytes(privateFile, before_);
  ASSERT_TRUE(
      testing_support::RunHostCommand("chmod 600 '" + testing_support::WineUnixPath(FromAnsi(privateFile)) + "'"));
  ASSERT_TRUE(testing_support::MakeSymbolicLink(FromAnsi(CfgFileName), FromAnsi(privateFile)));
  EXPECT_THROW(PatchCfgValue(CfgFileName, kName, kNewValue), rtl::EFOpenError);
  EXPECT_EQ(testing_support::ReadFileBytes(privateFile), before_);
  EXPECT_TRUE(testing_support::IsHostLink(FromAnsi(CfgFileName)));
  EXPECT_FALSE(dir_.Exists("IDAPI32.cfg.new"));
  ASSERT_TRUE(testing_support::RemoveSymbolicLink(FromAnsi(CfgFileName)));
}

// A real folder that deep: the host can neither rename nor remove a file there, so no copy is made.
TEST_F(CfgPatchIdentity, AFolderDeeperThanTheHostCanNameGetsNoCopy) {
  const testing_support::DeepFolder deep(FromAnsi(outside_.PathOf("deep")));
  if (!deep.Done()) GTEST_SKIP() << "the folder is made by Wine's host";
  const std::string cfg = outside_.PathOf("deep\\IDAPI32.cfg");
  testing_support::WriteFileBytes(cfg, before_);
  EXPECT_THROW(PatchCfgValue(cfg, kName, kNewValue), rtl::EFCreateError);
  EXPECT_EQ(testing_support::ReadFileBytes(cfg), before_);
  EXPECT_FALSE(testing_support::PathExists(cfg + ".new"));
}

// The file system's names do not differ by case: a file stored as idapi32.cfg is the folder's own.
TEST_F(CfgPatchIdentity, AFileStoredInAnotherCaseIsTheFoldersOwn) {
  dir_.Write("idapi32.cfg", before_);
  PatchCfgValue(CfgFileName, kName, kNewValue);
  EXPECT_EQ(dir_.Read("idapi32.cfg"), PatchedConfig(before_, kNewValue));
}

// The exclusive open follows a link to a private file elsewhere; by the time the name is looked
// at, another program has put a hard link of that file there, which is placed in the folder and
// has the file's identity. What the handle itself opened still lies elsewhere.
TEST_F(CfgPatchIdentity, WhatTheExclusiveOpenReachedMustLieInTheFolder) {
  outside_.Write("private.cfg", before_);
  const std::string privateFile = testing_support::WineUnixPath(FromAnsi(outside_.PathOf("private.cfg")));
  const std::string name = testing_support::WineUnixPath(FromAnsi(CfgFileName));
  ASSERT_TRUE(testing_support::MakeSymbolicLink(FromAnsi(CfgFileName), FromAnsi(outside_.PathOf("private.cfg"))));
  static std::unique_ptr<ImportHook> openHook;
  static std::string relink;
  static bool relinked;
  relink = "ln -f '" + privateFile + "' '" + name + "'";
  relinked = false;
  openHook = std::make_unique<ImportHook>(
      "kernel32.dll", "CreateFileW",
      reinterpret_cast<void*>(+[](LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                  DWORD disposition, DWORD flags, HANDLE templateFile) -> HANDLE {
        const HANDLE file = OriginalOf<decltype(&::CreateFileW)>(*openHook)(path, access, share, security, disposition,
                                                                            flags, templateFile);
        // The exclusive open asks for reading and shares nothing but a rename.
        if (!relinked && share == FILE_SHARE_DELETE && access == GENERIC_READ) {
          relinked = true;
          EXPECT_TRUE(testing_support::RunHostCommand(relink));
        }
        return file;
      }));
  EXPECT_THROW(PatchCfgValue(CfgFileName, kName, kNewValue), rtl::EFOpenError);
  openHook.reset();
  ASSERT_TRUE(relinked);
  EXPECT_EQ(outside_.Read("private.cfg"), before_);
  EXPECT_FALSE(dir_.Exists("IDAPI32.cfg.new"));
  EXPECT_EQ(dir_.Read("IDAPI32.cfg"), before_) << "the folder's name is the other program's hard link, untouched";
  testing_support::RemoveSymbolicLink(FromAnsi(CfgFileName));
}

// Wine run as root replaces a read-only file, so the patch never lifts the attribute there: a
// second name of the file outside the folder keeps it, with no rule of Windows played.
TEST_F(CfgPatchIdentity, AHardLinkedReadOnlyFileKeepsItsAttributeUnderItsOtherNameAsWineRunsIt) {
  const std::string otherName = outside_.PathOf("kept.cfg");
  dir_.Write("IDAPI32.cfg", before_);
  ASSERT_TRUE(testing_support::MakeHardLink(FromAnsi(otherName), FromAnsi(CfgFileName)));
  ASSERT_TRUE(::SetFileAttributesA(CfgFileName.c_str(), FILE_ATTRIBUTE_READONLY));
  PatchCfgValue(CfgFileName, kName, kNewValue);
  EXPECT_EQ(dir_.Read("IDAPI32.cfg"), PatchedConfig(before_, kNewValue));
  EXPECT_EQ(outside_.Read("kept.cfg"), before_);
  EXPECT_NE(::GetFileAttributesA(otherName.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  ::SetFileAttributesA(otherName.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The folder was moved away and something without the file put under its name since the run
// took hold of it: the file is not missing, the folder is not where it was.
TEST_F(CfgPatchIdentity, AFolderMovedAwayIsNoMissingFile) {
  dir_.Write("IDAPI32.cfg", before_);
  const rtl::HeldFolder folder{testing_support::Exact(dir_.Path())};
  {
    const testing_support::FolderSwap swap(FromAnsi(dir_.Path()), FromAnsi(outside_.Path()));
    ASSERT_TRUE(swap.Done());
    EXPECT_THROW(engine_config::PatchCfgValue(folder, testing_support::Exact(CfgFileName), kName, kNewValue),
                 rtl::EFOpenError);
  }
  EXPECT_EQ(dir_.Read("IDAPI32.cfg"), before_);
  EXPECT_FALSE(outside_.Exists("IDAPI32.cfg"));
}
