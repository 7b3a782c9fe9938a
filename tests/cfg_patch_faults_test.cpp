// Fails each system call of the patch in turn and checks that the configuration file is then
// still there, either as it was or fully patched.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "rtl/errors.h"
#include "tests/support/import_hook.h"
#include "tests/support/patch_in_folder.h"
#include "tests/support/sample_engine.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/time_limit.h"
#include "tests/support/windows_rules.h"

using testing_support::PatchCfgValue;

using testing_support::ImportHook;
using testing_support::OriginalOf;

namespace {

struct FaultPlan {
  bool armed = false;
  int calls = 0;
  int failAt = 0;  // 0: fail none, only count
  std::vector<std::string> seen;
};
FaultPlan plan;

struct Hooks {
  std::unique_ptr<ImportHook> createFile, createFileW, readFile, writeFile, seek, size, flush, close, setInformation,
      getInformation, getInformationEx, finalPath, openById, find;
};
Hooks hooks;

bool FailNow(const char* call, DWORD error) {
  if (!plan.armed) return false;
  plan.seen.emplace_back(call);
  if (++plan.calls != plan.failAt) return false;
  ::SetLastError(error);
  return true;
}

HANDLE WINAPI FailingCreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                 DWORD disposition, DWORD flags, HANDLE templateFile) {
  if (FailNow("CreateFileA", ERROR_ACCESS_DENIED)) return INVALID_HANDLE_VALUE;
  return OriginalOf<decltype(&::CreateFileA)>(*hooks.createFile)(name, access, share, security, disposition, flags,
                                                                 templateFile);
}

HANDLE WINAPI FailingCreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                 DWORD disposition, DWORD flags, HANDLE templateFile) {
  if (FailNow("CreateFileW", ERROR_ACCESS_DENIED)) return INVALID_HANDLE_VALUE;
  return OriginalOf<decltype(&::CreateFileW)>(*hooks.createFileW)(name, access, share, security, disposition, flags,
                                                                  templateFile);
}

BOOL WINAPI FailingReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped) {
  if (FailNow("ReadFile", ERROR_READ_FAULT)) return FALSE;
  return OriginalOf<decltype(&::ReadFile)>(*hooks.readFile)(file, buffer, count, done, overlapped);
}

BOOL WINAPI FailingWriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped) {
  if (FailNow("WriteFile", ERROR_DISK_FULL)) return FALSE;
  return OriginalOf<decltype(&::WriteFile)>(*hooks.writeFile)(file, buffer, count, done, overlapped);
}

BOOL WINAPI FailingSetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER position, DWORD method) {
  if (FailNow("SetFilePointerEx", ERROR_INVALID_PARAMETER)) return FALSE;
  return OriginalOf<decltype(&::SetFilePointerEx)>(*hooks.seek)(file, distance, position, method);
}

BOOL WINAPI FailingGetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
  if (FailNow("GetFileSizeEx", ERROR_ACCESS_DENIED)) return FALSE;
  return OriginalOf<decltype(&::GetFileSizeEx)>(*hooks.size)(file, size);
}

BOOL WINAPI FailingFlushFileBuffers(HANDLE file) {
  if (FailNow("FlushFileBuffers", ERROR_DISK_FULL)) return FALSE;
  return OriginalOf<decltype(&::FlushFileBuffers)>(*hooks.flush)(file);
}

// A failed close still closes: the system gives the handle up either way.
BOOL WINAPI FailingCloseHandle(HANDLE handle) {
  const BOOL closed = OriginalOf<decltype(&::CloseHandle)>(*hooks.close)(handle);
  return FailNow("CloseHandle", ERROR_INVALID_HANDLE) ? FALSE : closed;
}

// Renames, deletes and attribute changes through a handle; a refused rename as a passing lock.
BOOL WINAPI FailingSetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size) {
  if (FailNow(kind == FileRenameInfo ? "rename" : "SetFileInformationByHandle",
              kind == FileRenameInfo ? ERROR_SHARING_VIOLATION : ERROR_ACCESS_DENIED)) {
    return FALSE;
  }
  return OriginalOf<decltype(&::SetFileInformationByHandle)>(*hooks.setInformation)(file, kind, info, size);
}

BOOL WINAPI FailingGetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info) {
  if (FailNow("GetFileInformationByHandle", ERROR_ACCESS_DENIED)) return FALSE;
  return OriginalOf<decltype(&::GetFileInformationByHandle)>(*hooks.getInformation)(file, info);
}

BOOL WINAPI FailingGetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size) {
  if (FailNow("GetFileInformationByHandleEx", ERROR_INVALID_PARAMETER)) return FALSE;
  return OriginalOf<decltype(&::GetFileInformationByHandleEx)>(*hooks.getInformationEx)(file, kind, info, size);
}

DWORD WINAPI FailingGetFinalPathNameByHandleW(HANDLE file, LPWSTR path, DWORD size, DWORD flags) {
  if (FailNow("GetFinalPathNameByHandleW", ERROR_INVALID_FUNCTION)) return 0;
  return OriginalOf<decltype(&::GetFinalPathNameByHandleW)>(*hooks.finalPath)(file, path, size, flags);
}

HANDLE WINAPI FailingOpenFileById(HANDLE hint, LPFILE_ID_DESCRIPTOR id, DWORD access, DWORD share,
                                  LPSECURITY_ATTRIBUTES security, DWORD flags) {
  if (FailNow("OpenFileById", ERROR_FILE_NOT_FOUND)) return INVALID_HANDLE_VALUE;
  return OriginalOf<decltype(&::OpenFileById)>(*hooks.openById)(hint, id, access, share, security, flags);
}

HANDLE WINAPI FailingFindFirstFileA(LPCSTR name, LPWIN32_FIND_DATAA data) {
  if (FailNow("FindFirstFileA", ERROR_ACCESS_DENIED)) return INVALID_HANDLE_VALUE;
  return OriginalOf<decltype(&::FindFirstFileA)>(*hooks.find)(name, data);
}

template <class Fn>
std::unique_ptr<ImportHook> Hook(const char* name, Fn replacement) {
  return std::make_unique<ImportHook>("kernel32.dll", name, reinterpret_cast<void*>(replacement));
}

class CfgPatchFaults : public ::testing::Test {
 protected:
  // A sweep runs a patch for each of its calls, some with a second of waiting: under load that
  // takes a while, and a patch that retried forever still ends the test.
  const testing_support::TimeLimit limit_{testing_support::kReplaceTestTimeLimitMs,
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  void SetUp() override {
    hooks.createFile = Hook("CreateFileA", FailingCreateFileA);
    hooks.createFileW = Hook("CreateFileW", FailingCreateFileW);
    hooks.readFile = Hook("ReadFile", FailingReadFile);
    hooks.writeFile = Hook("WriteFile", FailingWriteFile);
    hooks.seek = Hook("SetFilePointerEx", FailingSetFilePointerEx);
    hooks.size = Hook("GetFileSizeEx", FailingGetFileSizeEx);
    hooks.flush = Hook("FlushFileBuffers", FailingFlushFileBuffers);
    hooks.close = Hook("CloseHandle", FailingCloseHandle);
    hooks.setInformation = Hook("SetFileInformationByHandle", FailingSetFileInformationByHandle);
    hooks.getInformation = Hook("GetFileInformationByHandle", FailingGetFileInformationByHandle);
    hooks.getInformationEx = Hook("GetFileInformationByHandleEx", FailingGetFileInformationByHandleEx);
    hooks.finalPath = Hook("GetFinalPathNameByHandleW", FailingGetFinalPathNameByHandleW);
    hooks.openById = Hook("OpenFileById", FailingOpenFileById);
    hooks.find = Hook("FindFirstFileA", FailingFindFirstFileA);
  }
  void TearDown() override { hooks = Hooks{}; }

  // Runs the patch with call number failAt failing; tells the name of the error, if one came.
  std::string PatchFailingAt(int failAt) {
    plan = FaultPlan{true, 0, failAt, {}};
    std::string error;
    try {
      PatchCfgValue(CfgFileName, "NET DIR", kNewValue);
    } catch (const rtl::Exception& raised) {
      error = raised.ClassName();
    }
    plan.armed = false;
    return error;
  }

  // Which of the patch's calls a sweep fails: each half is a test of its own, so that CTest
  // runs them side by side.
  enum class Calls { FirstHalf, SecondHalf };
  void SweepEveryCall(DWORD attributes, Calls which);

  static constexpr char kNewValue[] = "C:\\Patched\\Folder\\";
  testing_support::ScratchDir dir_;
  const std::string CfgFileName = dir_.PathOf("IDAPI32.cfg");
};

}  // namespace

// Fails each call of a patch of a file with attributes in turn (those of one half); every run
// must leave the old file or the whole new one, and an error must leave the old one as it was.
void CfgPatchFaults::SweepEveryCall(DWORD attributes, Calls which) {
  const std::string before = testing_support::MakeConfig("C:\\OLD\\");
  const std::string patched = testing_support::MakeConfig(kNewValue);
  // A read-only file takes the steps that lift its attribute and put it back, with Windows' rule
  // that a rename does not replace a read-only file.
  const testing_support::ReadOnlyFilesResistReplace windows;
  const auto writeOld = [&] {
    ::SetFileAttributesA(CfgFileName.c_str(), FILE_ATTRIBUTE_NORMAL);
    dir_.Write("IDAPI32.cfg", before);
    ASSERT_TRUE(::SetFileAttributesA(CfgFileName.c_str(), attributes));
  };
  writeOld();
  ASSERT_EQ(PatchFailingAt(0), "");
  ASSERT_EQ(dir_.Read("IDAPI32.cfg"), patched);
  const std::vector<std::string> calls = plan.seen;
  ASSERT_GT(calls.size(), 10u);
  const auto lastRename = std::find(calls.rbegin(), calls.rend(), "rename");
  ASSERT_NE(lastRename, calls.rend());
  const int renameAt = static_cast<int>(calls.rend() - lastRename);

  const int half = static_cast<int>(calls.size()) / 2;
  const int first = which == Calls::FirstHalf ? 1 : half + 1;
  const int last = which == Calls::FirstHalf ? half : static_cast<int>(calls.size());
  for (int failAt = first; failAt <= last; ++failAt) {
    SCOPED_TRACE("failing call " + std::to_string(failAt) + ": " + calls[failAt - 1]);
    writeOld();
    const std::string error = PatchFailingAt(failAt);
    ASSERT_TRUE(dir_.Exists("IDAPI32.cfg"));
    const std::string after = dir_.Read("IDAPI32.cfg");
    EXPECT_TRUE(after == before || after == patched) << "error: " << error;
    if (!error.empty() && failAt > renameAt) {
      // Once the copy took the name, a check that cannot confirm it there must say so.
      EXPECT_EQ(error, "EFReplaceError");
      EXPECT_FALSE(dir_.Exists("IDAPI32.cfg.new"));
    } else if (!error.empty()) {
      EXPECT_EQ(after, before) << "an error was raised, yet the file changed";
      EXPECT_FALSE(dir_.Exists("IDAPI32.cfg.new"));
      EXPECT_EQ(::GetFileAttributesA(CfgFileName.c_str()) & FILE_ATTRIBUTE_READONLY,
                attributes & FILE_ATTRIBUTE_READONLY)
          << "the old file must keep its read-only attribute";
    }
  }
  ::SetFileAttributesA(CfgFileName.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(CfgPatchFaults, EveryFailedCallLeavesTheOldFileOrTheWholeNewOne) {
  SweepEveryCall(FILE_ATTRIBUTE_NORMAL, Calls::FirstHalf);
}

TEST_F(CfgPatchFaults, EveryLaterFailedCallLeavesTheOldFileOrTheWholeNewOne) {
  SweepEveryCall(FILE_ATTRIBUTE_NORMAL, Calls::SecondHalf);
}

TEST_F(CfgPatchFaults, EveryFailedCallOnAReadOnlyFileLeavesItAsItWasOrWhole) {
  SweepEveryCall(FILE_ATTRIBUTE_READONLY, Calls::FirstHalf);
}

TEST_F(CfgPatchFaults, EveryLaterFailedCallOnAReadOnlyFileLeavesItAsItWasOrWhole) {
  SweepEveryCall(FILE_ATTRIBUTE_READONLY, Calls::SecondHalf);
}

TEST_F(CfgPatchFaults, APassingLockOnTheReplacementIsWaitedOut) {
  dir_.Write("IDAPI32.cfg", testing_support::MakeConfig("C:\\OLD\\"));
  plan = FaultPlan{true, 0, 0, {}};
  PatchCfgValue(CfgFileName, "NET DIR", kNewValue);
  plan.armed = false;
  int moveCall = 0;
  for (std::size_t i = 0; i < plan.seen.size(); ++i) {
    if (plan.seen[i] == "rename") moveCall = static_cast<int>(i) + 1;
  }
  ASSERT_GT(moveCall, 0);
  dir_.Write("IDAPI32.cfg", testing_support::MakeConfig("C:\\OLD\\"));
  EXPECT_EQ(PatchFailingAt(moveCall), "");
  EXPECT_EQ(dir_.Read("IDAPI32.cfg"), testing_support::MakeConfig(kNewValue));
}

// A rename carries no data to the disk: the copy's data must be forced out before the copy takes
// the file's place, or a crash could leave the name on an empty file.
TEST_F(CfgPatchFaults, TheCopyIsForcedToTheDiskBeforeItTakesTheFilesPlace) {
  dir_.Write("IDAPI32.cfg", testing_support::MakeConfig("C:\\OLD\\"));
  ASSERT_EQ(PatchFailingAt(0), "");
  const auto rename = std::find(plan.seen.begin(), plan.seen.end(), "rename");
  ASSERT_NE(rename, plan.seen.end());
  EXPECT_NE(std::find(plan.seen.begin(), rename, "FlushFileBuffers"), rename)
      << "no flush before the rename: " << testing::PrintToString(plan.seen);
}
