// The checks that a name in the run's folder holds what it seems: its own file, in this very
// folder, under this name; each with the attack it meets, as Wine and Windows show it.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rtl/exact_path.h"
#include "rtl/file_entry.h"
#include "rtl/held_folder.h"
#include "tests/support/exact_path.h"
#include "tests/support/file_holder.h"
#include "tests/support/import_hook.h"
#include "tests/support/links.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/text.h"

using rtl::ExactPath;
using rtl::HeldFolder;
using rtl::Proof;
using testing_support::FromAnsi;
using testing_support::ScratchDir;

namespace {

rtl::FileHandle OpenShared(const std::string& path) {
  return rtl::FileHandle(::CreateFileA(path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
}

class HeldFolderTest : public ::testing::Test {
 protected:
  struct LinkTarget {
    const char* name;
    std::string target;
  };
  // Where a link left in the folder may lead: a private file elsewhere, or another of the
  // folder's own files.
  std::vector<LinkTarget> LinkTargets() const {
    outside_.Write("secret.dat", "secret");
    dir_.Write("IDAPI32.bak", "backup");
    dir_.Write("IDAPI32.cfg.new.orig", "kept");
    return {{"to a file in another folder", outside_.PathOf("secret.dat")},
            {"to another name in the same folder", dir_.PathOf("IDAPI32.bak")},
            {"to a name that extends its own", dir_.PathOf("IDAPI32.cfg.new.orig")}};
  }

  ScratchDir dir_;
  ScratchDir outside_;
  std::optional<HeldFolder> folder_{std::in_place, testing_support::Exact(dir_.Path())};
};

// Makes every query of an entry under one of the names fail to open with an error.
DWORD failingOpenError = 0;
std::wstring failingName;
std::unique_ptr<testing_support::ImportHook> openHook;

HANDLE WINAPI OpenFails(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                        DWORD flags, HANDLE templateFile) {
  const std::wstring path = name;
  if (path.size() >= failingName.size() &&
      path.compare(path.size() - failingName.size(), failingName.size(), failingName) == 0) {
    ::SetLastError(failingOpenError);
    return INVALID_HANDLE_VALUE;
  }
  return testing_support::OriginalOf<decltype(&::CreateFileW)>(*openHook)(name, access, share, security, disposition,
                                                                          flags, templateFile);
}

}  // namespace

TEST_F(HeldFolderTest, ANameHoldsItsOwnFileAndNoOther) {
  dir_.Write("a.dat", "a");
  dir_.Write("b.dat", "b");
  const rtl::FileHandle a = OpenShared(dir_.PathOf("a.dat"));
  ASSERT_TRUE(a);
  const rtl::FileMarks marks = rtl::MarksOf(a.Get());
  for (const Proof proof : {Proof::Required, Proof::ClearSignRefuses}) {
    EXPECT_TRUE(folder_->NameHolds(folder_->PathOf("a.dat"), marks, proof));
    EXPECT_FALSE(folder_->NameHolds(folder_->PathOf("b.dat"), marks, proof)) << "another file";
    EXPECT_FALSE(folder_->NameHolds(folder_->PathOf("none.dat"), marks, proof)) << "nothing under the name";
  }
}

// A name whose entry cannot be looked at (under Wine: a host socket, 433; a loop of links, 1921)
// is no proof of anything: it refuses what the run made itself, and only that.
TEST_F(HeldFolderTest, ANameThatCannotBeLookedAtRefusesOnlyWhatTheRunMade) {
  dir_.Write("a.dat", "a");
  const rtl::FileHandle a = OpenShared(dir_.PathOf("a.dat"));
  const rtl::FileMarks marks = rtl::MarksOf(a.Get());
  for (const DWORD error : {DWORD{433}, DWORD{ERROR_CANT_RESOLVE_FILENAME}, DWORD{ERROR_ACCESS_DENIED}}) {
    SCOPED_TRACE(error);
    failingOpenError = error;
    failingName = L"\\a.dat";
    openHook = std::make_unique<testing_support::ImportHook>("kernel32.dll", "CreateFileW",
                                                             reinterpret_cast<void*>(OpenFails));
    EXPECT_FALSE(folder_->NameHolds(folder_->PathOf("a.dat"), marks, Proof::Required));
    EXPECT_TRUE(folder_->NameHolds(folder_->PathOf("a.dat"), marks, Proof::ClearSignRefuses));
    openHook.reset();
  }
}

// Not even by its own marks: a pipe's first read waits forever, a folder has no bytes.
TEST_F(HeldFolderTest, WhatIsNoDiskFileIsNeverTheFile) {
  ASSERT_TRUE(testing_support::MakeHostFifo(FromAnsi(dir_.PathOf("pipe.dat"))));
  dir_.MakeDir("folder.dat");
  for (const char* name : {"pipe.dat", "folder.dat"}) {
    SCOPED_TRACE(name);
    const rtl::FileHandle entry = rtl::OpenEntry(folder_->PathOf(name), FILE_READ_ATTRIBUTES);
    ASSERT_TRUE(entry);
    const rtl::FileMarks marks = rtl::MarksOf(entry.Get());
    for (const Proof proof : {Proof::Required, Proof::ClearSignRefuses}) {
      EXPECT_FALSE(folder_->NameHolds(folder_->PathOf(name), marks, proof));
    }
  }
}

// Wine opens what a host link leads to even when asked not to: the only sign left is where the
// system places what opened. A link to another name in the same folder is a link too.
TEST_F(HeldFolderTest, ALinkIsToldByWhereWhatOpenedLies) {
  dir_.Write("idapi32.cfg", "stored in lower case");
  for (const LinkTarget& link : LinkTargets()) {
    SCOPED_TRACE(link.name);
    ASSERT_TRUE(testing_support::MakeSymbolicLink(FromAnsi(dir_.PathOf("IDAPI32.cfg.new")), FromAnsi(link.target)));
    const rtl::FileHandle opened = rtl::OpenEntry(folder_->PathOf("IDAPI32.cfg.new"), FILE_READ_ATTRIBUTES);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(folder_->Places(opened.Get(), folder_->PathOf("IDAPI32.cfg.new")));
    ASSERT_TRUE(testing_support::RemoveSymbolicLink(FromAnsi(dir_.PathOf("IDAPI32.cfg.new"))));
  }
  // The file system's names do not differ by case.
  const rtl::FileHandle lower = rtl::OpenEntry(folder_->PathOf("IDAPI32.cfg"), FILE_READ_ATTRIBUTES);
  ASSERT_TRUE(lower);
  EXPECT_TRUE(folder_->Places(lower.Get(), folder_->PathOf("IDAPI32.cfg")));
}

// Another program that may write the folder's parent moves the folder away and puts a link to
// another folder under its name: whatever is made through the name lies in that other folder.
TEST_F(HeldFolderTest, AFolderSwappedForALinkIsNoLongerThisFolder) {
  ScratchDir parent;
  parent.MakeDir("engine");
  parent.MakeDir("other");
  folder_.emplace(testing_support::Exact(parent.PathOf("engine\\")));
  const testing_support::FolderSwap swap(FromAnsi(parent.PathOf("engine")), FromAnsi(parent.PathOf("other")));
  ASSERT_TRUE(swap.Done());
  parent.Write("engine\\made.dat", "made through the name");
  ASSERT_TRUE(parent.Exists("other\\made.dat"));
  const rtl::FileHandle made = OpenShared(parent.PathOf("engine\\made.dat"));
  ASSERT_TRUE(made);
  EXPECT_FALSE(folder_->Places(made.Get(), folder_->PathOf("made.dat")));
  EXPECT_FALSE(folder_->NameHolds(folder_->PathOf("made.dat"), rtl::MarksOf(made.Get()), Proof::ClearSignRefuses));
}

// Every tmpfs has volume serial 0 under Wine, so two folders on two of them may have one
// identity: there the system's final paths must agree as well, exactly, since a host's two
// folders may differ only by case. Played here by giving every folder's handle that identity.
TEST_F(HeldFolderTest, WhereIdentitiesCannotTellFoldersApartTheirPathsDo) {
  const std::string hostFolder = testing_support::WineUnixPath(FromAnsi(dir_.Path()));
  if (hostFolder.empty()) GTEST_SKIP() << "the folders that differ only by case are made by Wine's host";
  ASSERT_TRUE(testing_support::RunHostCommand("cd '" + hostFolder + "' && mkdir eng ENG"));
  dir_.Write("eng\\a.dat", "own");
  dir_.Write("ENG\\a.dat", "the other folder's");
  outside_.Write("a.dat", "another folder's");
  static std::unique_ptr<testing_support::ImportHook> informationHook;
  informationHook = std::make_unique<testing_support::ImportHook>(
      "kernel32.dll", "GetFileInformationByHandle",
      reinterpret_cast<void*>(+[](HANDLE file, LPBY_HANDLE_FILE_INFORMATION info) -> BOOL {
        const BOOL done =
            testing_support::OriginalOf<decltype(&::GetFileInformationByHandle)>(*informationHook)(file, info);
        if (done && (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
          info->dwVolumeSerialNumber = 0;
          info->nFileIndexHigh = 0;
          info->nFileIndexLow = 1;
        }
        return done;
      }));
  folder_.emplace(testing_support::Exact(dir_.PathOf("eng\\")));
  const rtl::FileHandle own = OpenShared(dir_.PathOf("eng\\a.dat"));
  const rtl::FileHandle otherCase = OpenShared(dir_.PathOf("ENG\\a.dat"));
  const rtl::FileHandle elsewhere = OpenShared(outside_.PathOf("a.dat"));
  EXPECT_TRUE(folder_->Places(own.Get(), folder_->PathOf("a.dat")));
  EXPECT_FALSE(folder_->Places(otherCase.Get(), folder_->PathOf("a.dat"))) << "a folder whose path differs by case";
  EXPECT_FALSE(folder_->Places(elsewhere.Get(), folder_->PathOf("a.dat")));
  informationHook.reset();
}

// Under Wine a file deeper than the host can name has no final path: in a folder that has one,
// such an entry lies elsewhere. Where the folder has none either, nothing tells against it.
TEST_F(HeldFolderTest, AnEntryWithoutAFinalPathLiesElsewhereUnlessTheFolderHasNoneEither) {
  dir_.Write("a.dat", "a");
  const rtl::FileHandle entry = OpenShared(dir_.PathOf("a.dat"));
  static std::unique_ptr<testing_support::ImportHook> finalPathHook;
  const auto noFinalPath = [] {
    finalPathHook = std::make_unique<testing_support::ImportHook>(
        "kernel32.dll", "GetFinalPathNameByHandleW",
        reinterpret_cast<void*>(+[](HANDLE, LPWSTR, DWORD, DWORD) -> DWORD {
          ::SetLastError(ERROR_INVALID_HANDLE);
          return 0;
        }));
  };
  noFinalPath();
  EXPECT_FALSE(folder_->Places(entry.Get(), folder_->PathOf("a.dat")));
  folder_.emplace(testing_support::Exact(dir_.Path()));
  EXPECT_TRUE(folder_->Places(entry.Get(), folder_->PathOf("a.dat")));
  finalPathHook.reset();
}

TEST_F(HeldFolderTest, ALeftoverIsRemovedButNeverAFolder) {
  dir_.Write("left.new", "left over");
  ASSERT_TRUE(::SetFileAttributesA(dir_.PathOf("left.new").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  folder_->RemoveLeftover(folder_->PathOf("left.new"));
  EXPECT_FALSE(dir_.Exists("left.new"));
  dir_.MakeDir("folder.new");
  folder_->RemoveLeftover(folder_->PathOf("folder.new"));
  EXPECT_NE(::GetFileAttributesA(dir_.PathOf("folder.new").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Under Wine a delete through a host link deletes what it leads to; the leftover is then left
// as it is, and whatever it leads to is never touched.
TEST_F(HeldFolderTest, ALeftoverLinkIsNeverRemovedThroughToWhatItLeadsTo) {
  for (const LinkTarget& link : LinkTargets()) {
    SCOPED_TRACE(link.name);
    ASSERT_TRUE(testing_support::MakeSymbolicLink(FromAnsi(dir_.PathOf("IDAPI32.cfg.new")), FromAnsi(link.target)));
    folder_->RemoveLeftover(folder_->PathOf("IDAPI32.cfg.new"));
    EXPECT_TRUE(testing_support::PathExists(link.target)) << "what the link leads to was deleted";
    ASSERT_TRUE(testing_support::RemoveSymbolicLink(FromAnsi(dir_.PathOf("IDAPI32.cfg.new"))));
  }
  EXPECT_EQ(outside_.Read("secret.dat"), "secret");
  EXPECT_EQ(dir_.Read("IDAPI32.bak"), "backup");
  EXPECT_EQ(dir_.Read("IDAPI32.cfg.new.orig"), "kept");
}
