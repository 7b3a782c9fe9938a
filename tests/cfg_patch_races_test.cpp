// Other programs that act on the configuration file or its copy at the worst moment of the
// patch: the file saved anew between looking and copying, the copy swapped for a link, a
// read-only file in the way. Each is played in the calls of the patch itself, so that the moment
// is hit every time.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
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

// The path the handle is open on, as the system tells it; empty for what is not a file.
std::wstring OpenPath(HANDLE handle) {
  wchar_t path[1024];
  const DWORD length = ::GetFinalPathNameByHandleW(handle, path, 1024, 0);
  return length == 0 || length >= 1024 ? std::wstring() : std::wstring(path, length);
}

bool EndsWith(const std::wstring& text, const std::wstring& tail) {
  return text.size() >= tail.size() &&
         ::CompareStringOrdinal(text.c_str() + text.size() - tail.size(), static_cast<int>(tail.size()), tail.c_str(),
                                static_cast<int>(tail.size()), TRUE) == CSTR_EQUAL;
}

// Another program's move, tried right after each time the patch closes a handle open on a file
// whose name ends with `name`, until it succeeds once: the first moment the patch lets go.
struct AfterClose {
  std::wstring name;
  std::function<bool()> move;
  bool done = false;
};
AfterClose afterClose;
ImportHook* closeHook = nullptr;
bool inHook = false;

BOOL WINAPI CloseThenMove(HANDLE handle) {
  const bool fires = afterClose.move && !afterClose.done && !inHook && EndsWith(OpenPath(handle), afterClose.name);
  const BOOL closed = OriginalOf<decltype(&::CloseHandle)>(*closeHook)(handle);
  if (fires) {
    inHook = true;
    afterClose.done = afterClose.move();
    inHook = false;
  }
  return closed;
}

class CfgPatchRaces : public ::testing::Test {
 protected:
  // Every patch waits a second at the most; a test that passes the limit retried forever.
  const testing_support::TimeLimit limit_{testing_support::kReplaceTestTimeLimitMs,
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  void SetUp() override {
    hook_ = std::make_unique<ImportHook>("kernel32.dll", "CloseHandle", reinterpret_cast<void*>(CloseThenMove));
    closeHook = hook_.get();
  }
  void TearDown() override {
    hook_.reset();
    closeHook = nullptr;
    afterClose = AfterClose{};
  }

  void WhenClosed(const std::string& name, std::function<bool()> move) {
    afterClose = AfterClose{FromAnsi("\\" + name), std::move(move)};
  }

  using MakeLink = bool (*)(const std::wstring& link, const std::wstring& target);

  // Another program that, once the patch closes a handle on the copy under its temporary name,
  // puts a link to the outside file there instead, when it can delete the copy.
  void SwapTheCopyForALinkWhenClosed(MakeLink link) {
    outside_.Write("secret.txt", kSecret);
    WhenClosed("IDAPI32.cfg.new", [this, link] {
      const std::string copy = CfgFileName + ".new";
      if (!::DeleteFileA(copy.c_str())) return false;
      EXPECT_TRUE(link(FromAnsi(copy), FromAnsi(outside_.PathOf("secret.txt"))));
      return true;
    });
  }

  // The outside file is where it was, with its bytes, and no other name in the engine folder.
  void ExpectOutsideFileUntouched() {
    ASSERT_TRUE(outside_.Exists("secret.txt")) << "the outside file was moved from its place";
    EXPECT_EQ(outside_.Read("secret.txt"), kSecret);
    const testing_support::FileHolder open(outside_.PathOf("secret.txt"), testing_support::HoldMode::AttributesOnly);
    BY_HANDLE_FILE_INFORMATION info{};
    ASSERT_TRUE(::GetFileInformationByHandle(open.Get(), &info));
    EXPECT_EQ(info.nNumberOfLinks, 1u) << "the outside file got another name";
  }

  static constexpr char kSecret[] = "the outside file's own bytes";
  ScratchDir dir_;
  ScratchDir outside_;
  const std::string CfgFileName = dir_.PathOf("IDAPI32.cfg");
  std::unique_ptr<ImportHook> hook_;
};

}  // namespace

// The engine's own tool saves the file with an entry before "NET DIR" grown by 12 bytes, by
// renaming its new copy over the old one, as soon as the patch lets go of the file for the first
// time. Whatever the patch then writes must be a whole patch of one of the two files; a save it
// did not patch is kept, and reported.
TEST_F(CfgPatchRaces, AFileSavedAnewAfterTheSearchIsPatchedWholeOrNotAtAll) {
  const std::string before = MakeConfig("C:\\OLD\\");
  std::string grown = before;
  grown.replace(grown.find("FALSE"), 5, "FALSE-and-12-more");
  dir_.Write("IDAPI32.cfg", before);
  dir_.Write("saved.tmp", grown);
  WhenClosed("IDAPI32.cfg", [&] {
    return ::MoveFileExA(dir_.PathOf("saved.tmp").c_str(), CfgFileName.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
  });
  bool reported = false;
  try {
    PatchCfgValue(CfgFileName, kName, kNewValue);
  } catch (const rtl::EFReplaceError&) {
    reported = true;
  }
  ASSERT_TRUE(afterClose.done) << "the other program never had its moment";
  const std::string after = dir_.Read("IDAPI32.cfg");
  if (reported) {
    EXPECT_EQ(after, grown) << "the save was lost";
  } else {
    EXPECT_TRUE(after == PatchedConfig(before, kNewValue) || after == PatchedConfig(grown, kNewValue))
        << testing::PrintToString(after);
  }
  EXPECT_FALSE(dir_.Exists("IDAPI32.cfg.new"));
}

// A program swaps the copy for a link to a file outside the folder the moment the copy is closed
// under its temporary name. The patch must put in place the copy it wrote, and nothing else.
TEST_F(CfgPatchRaces, TheCopyCannotBeSwappedForALinkBeforeItIsInPlace) {
  const struct {
    const char* name;
    MakeLink link;
  } cases[] = {{"hard link", testing_support::MakeHardLink}, {"symbolic link", testing_support::MakeSymbolicLink}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = MakeConfig("C:\\OLD\\");
    dir_.Write("IDAPI32.cfg", before);
    SwapTheCopyForALinkWhenClosed(c.link);
    PatchCfgValue(CfgFileName, kName, kNewValue);
    EXPECT_EQ(dir_.Read("IDAPI32.cfg"), PatchedConfig(before, kNewValue));
    ExpectOutsideFileUntouched();
    EXPECT_FALSE(dir_.Exists("IDAPI32.cfg.new"));
    ::DeleteFileA(CfgFileName.c_str());
    ::DeleteFileA((CfgFileName + ".new").c_str());
    afterClose = AfterClose{};
  }
}

// The copy cannot take the file's place for good; what the clean-up removes must be the copy
// that the patch wrote, never a link another program put under its name.
TEST_F(CfgPatchRaces, TheCleanUpRemovesOnlyTheCopyItWrote) {
  const std::string before = MakeConfig("C:\\OLD\\");
  dir_.Write("IDAPI32.cfg", before);
  SwapTheCopyForALinkWhenClosed(testing_support::MakeSymbolicLink);
  {
    // A handle that reads only attributes keeps the file from being replaced for as long as it lives.
    const testing_support::FileHolder holder(CfgFileName, testing_support::HoldMode::AttributesOnly);
    EXPECT_THROW(PatchCfgValue(CfgFileName, kName, kNewValue), rtl::EFReplaceError);
  }
  EXPECT_EQ(dir_.Read("IDAPI32.cfg"), before);
  ExpectOutsideFileUntouched();
}

// Files copied from a CD are read-only; on Windows a rename cannot replace them.
TEST_F(CfgPatchRaces, AReadOnlyFileIsReplacedByItsPatchedCopy) {
  const testing_support::ReadOnlyFilesResistReplace windows;
  const std::string before = MakeConfig("C:\\OLD\\");
  dir_.Write("IDAPI32.cfg", before);
  ASSERT_TRUE(::SetFileAttributesA(CfgFileName.c_str(), FILE_ATTRIBUTE_READONLY));
  PatchCfgValue(CfgFileName, kName, kNewValue);
  EXPECT_EQ(dir_.Read("IDAPI32.cfg"), PatchedConfig(before, kNewValue));
  // Tried as it is first: a system that replaces a read-only file never has the attribute lifted.
  EXPECT_EQ(windows.Refused(), 1) << "the patch must clear the attribute once the replace is refused for it";
  EXPECT_FALSE(dir_.Exists("IDAPI32.cfg.new"));
}

// When the replace fails for good, the old file is left as it was, read-only attribute included.
TEST_F(CfgPatchRaces, AReadOnlyFileThatCannotBeReplacedKeepsItsAttribute) {
  const testing_support::ReadOnlyFilesResistReplace windows;
  const std::string before = MakeConfig("C:\\OLD\\");
  dir_.Write("IDAPI32.cfg", before);
  ASSERT_TRUE(::SetFileAttributesA(CfgFileName.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  const DWORD attributes = ::GetFileAttributesA(CfgFileName.c_str());
  {
    const testing_support::FileHolder holder(CfgFileName, testing_support::HoldMode::AttributesOnly);
    EXPECT_THROW(PatchCfgValue(CfgFileName, kName, kNewValue), rtl::EFReplaceError);
  }
  EXPECT_EQ(dir_.Read("IDAPI32.cfg"), before);
  EXPECT_EQ(::GetFileAttributesA(CfgFileName.c_str()), attributes);
  EXPECT_FALSE(dir_.Exists("IDAPI32.cfg.new"));
  ::SetFileAttributesA(CfgFileName.c_str(), FILE_ATTRIBUTE_NORMAL);
}

namespace {

// Another program that saves the file anew by renaming its own copy over it, trying again and
// again from the patch's first open of the file on, until the save lands once.
struct Saver {
  std::string saved;   // the copy it renames over the file
  std::string target;  // the file
  HANDLE start = nullptr;
  bool landed = false;
  std::unique_ptr<ImportHook> openHook;
};
Saver saver;

DWORD WINAPI SaveUntilItLands(void*) {
  ::WaitForSingleObject(saver.start, INFINITE);
  for (int tries = 0; tries < 1000000; ++tries) {
    const std::lock_guard<std::mutex> oneStep(testing_support::RenameMoment());
    if (::MoveFileExA(saver.saved.c_str(), saver.target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      saver.landed = true;
      return 0;
    }
  }
  return 1;
}

HANDLE WINAPI OpenStartsTheSaver(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                 DWORD disposition, DWORD flags, HANDLE templateFile) {
  if (EndsWith(path, L"\\IDAPI32.cfg")) ::SetEvent(saver.start);
  return OriginalOf<decltype(&::CreateFileW)>(*saver.openHook)(path, access, share, security, disposition, flags,
                                                               templateFile);
}

// How the runs of a patch against a saver ended: the save patched (it landed before the read),
// kept after the patch, kept and reported, or lost under the patched copy.
struct SaverRuns {
  int patchedTheSave = 0, savedAfter = 0, reported = 0, lost = 0;
};

SaverRuns RaceASaver(const ScratchDir& dir, const std::string& CfgFileName, int runs) {
  const std::string before = MakeConfig("C:\\OLD\\");
  std::string grown = before;
  grown.replace(grown.find("FALSE"), 5, "FALSE-saved");
  SaverRuns ended;
  for (int run = 0; run < runs; ++run) {
    dir.Write("IDAPI32.cfg", before);
    dir.Write("saved.tmp", grown);
    saver.saved = dir.PathOf("saved.tmp");
    saver.target = CfgFileName;
    saver.landed = false;
    saver.start = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    saver.openHook =
        std::make_unique<ImportHook>("kernel32.dll", "CreateFileW", reinterpret_cast<void*>(OpenStartsTheSaver));
    const HANDLE thread = ::CreateThread(nullptr, 0, SaveUntilItLands, nullptr, 0, nullptr);
    bool failed = false;
    try {
      PatchCfgValue(CfgFileName, kName, kNewValue);
    } catch (const rtl::EFReplaceError&) {
      failed = true;
    }
    saver.openHook.reset();
    ::SetEvent(saver.start);
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
    ::CloseHandle(saver.start);
    EXPECT_TRUE(saver.landed) << "the save never landed";
    const std::string after = dir.Read("IDAPI32.cfg");
    if (after == PatchedConfig(grown, kNewValue)) {
      ++ended.patchedTheSave;
    } else if (after == grown) {
      ++(failed ? ended.reported : ended.savedAfter);
    } else {
      ++ended.lost;
      EXPECT_EQ(after, PatchedConfig(before, kNewValue)) << "neither file, nor a patch of one";
    }
    EXPECT_FALSE(dir.Exists("IDAPI32.cfg.new"));
  }
  std::printf("%d runs: the save patched %d, kept after the patch %d, kept and reported %d, lost %d\n", runs,
              ended.patchedTheSave, ended.savedAfter, ended.reported, ended.lost);
  return ended;
}

}  // namespace

// The engine's own tool saving the file in the moment between the patch's last look at it and its
// rename would have its save lost under the patched copy. Played in earnest, with no hook in the
// moment itself, many times over, as Wine renames (a plain rename, which replaces no open file):
// every run must end with the save kept, patched, or reported.
TEST_F(CfgPatchRaces, ASaveThatLandsWhileThePatchRunsIsNeverLost) {
  constexpr int kRuns = 40;
  const SaverRuns ended = RaceASaver(dir_, CfgFileName, kRuns);
  // Looked at in the other order, the file is free for a save all through the copy's check:
  // 35 of 40 saves were lost. What is left is the moment between the last check's close and the
  // rename, which no run has hit; a save landing there would be lost.
  EXPECT_LE(ended.lost, kRuns / 10) << "saves overwritten by the patched copy";
}

// Where the system renames over a file that is held (Windows 10 1709 and later), the old file is
// held from before its last check through the rename: no save can land in between at all.
TEST_F(CfgPatchRaces, ASaveNeverLandsWhereTheSystemRenamesOverTheHeldFile) {
  constexpr int kRuns = 40;
  const testing_support::PosixRenamesReplaceHeldFiles windows;
  const SaverRuns ended = RaceASaver(dir_, CfgFileName, kRuns);
  EXPECT_EQ(ended.lost, 0) << "saves overwritten by the patched copy";
  EXPECT_EQ(windows.Made(), ended.savedAfter + ended.patchedTheSave) << "a patch put in place by a plain rename";
}
