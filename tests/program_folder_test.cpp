// The program's folder from its UTF-16 path: its exact ANSI spelling, or why there is none.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/program_folder.h"
#include "app/run_sequence.h"
#include "tests/support/expected.h"
#include "tests/support/text.h"

using app::FindProgramFolder;
using app::FolderNoticeText;
using app::FolderOf;
using app::FolderProblem;
using app::ProgramFolder;
using app::ProgramFolderOf;

TEST(FolderOf, KeepsEverythingUpToTheLastSeparator) {
  EXPECT_EQ(FolderOf(L"C:\\App\\setup.exe"), L"C:\\App\\");
  EXPECT_EQ(FolderOf(L"C:\\A.b\\c d\\setup.exe"), L"C:\\A.b\\c d\\");
  EXPECT_EQ(FolderOf(L"C:setup.exe"), L"C:");
  EXPECT_EQ(FolderOf(L"\\\\server\\share\\setup.exe"), L"\\\\server\\share\\");
  EXPECT_EQ(FolderOf(L"setup.exe"), L"");
  EXPECT_EQ(FolderOf(L"C:\\Движок\\setup.exe"), L"C:\\Движок\\");
  // In code page 932 the second byte of each of these letters is 0x5C, the backslash's.
  EXPECT_EQ(FolderOf(L"C:\\ソフト\\表.exe"), L"C:\\ソフト\\");
}

TEST(ProgramFolderOf, OnlyAnExactAnsiSpellingBecomesTheFolder) {
  if (::GetACP() != 1252) GTEST_SKIP() << "the cases are written for ANSI code page 1252";
  const std::wstring deep = L"C:\\" + std::wstring(240, L'd') + L"\\";
  const std::wstring exe = L"engine_setup.exe";  // 16 characters
  const struct {
    const char* name;
    std::wstring path;
    FolderProblem problem;
    std::string appDir;
  } cases[] = {
      {"plain", L"C:\\App\\engine_setup.exe", FolderProblem::None, "C:\\App\\"},
      {"Latin-1 letters", L"C:\\Café Müller\\engine_setup.exe", FolderProblem::None, "C:\\Caf\xE9 M\xFCller\\"},
      {"a drive root", L"C:\\engine_setup.exe", FolderProblem::None, "C:\\"},
      {"a network share", L"\\\\server\\share\\engine_setup.exe", FolderProblem::None, "\\\\server\\share\\"},
      {"a long-path prefix", L"\\\\?\\C:\\App\\engine_setup.exe", FolderProblem::None, "C:\\App\\"},
      {"a share with a long-path prefix", L"\\\\?\\UNC\\server\\share\\engine_setup.exe", FolderProblem::None,
       "\\\\server\\share\\"},
      {"relative to the working directory", L"unix\\tmp\\eng\\engine_setup.exe", FolderProblem::NotFullPath, ""},
      {"relative to a drive's current folder", L"C:eng\\engine_setup.exe", FolderProblem::NotFullPath, ""},
      {"relative to the current drive's root", L"\\eng\\engine_setup.exe", FolderProblem::NotFullPath, ""},
      {"a device path", L"\\\\.\\C:\\eng\\engine_setup.exe", FolderProblem::NotFullPath, ""},
      {"a share without its name", L"\\\\server\\engine_setup.exe", FolderProblem::NotFullPath, ""},
      {"Cyrillic", L"C:\\Движок\\engine_setup.exe", FolderProblem::NoAnsiSpelling, ""},
      {"Chinese", L"C:\\数据库\\engine_setup.exe", FolderProblem::NoAnsiSpelling, ""},
      // The best-fit spelling would be C:\App\, another folder.
      {"a look-alike of another folder", L"C:\\\u0100pp\\engine_setup.exe", FolderProblem::NoAnsiSpelling, ""},
      {"a character outside the BMP", L"C:\\\U0001F600\\engine_setup.exe", FolderProblem::NoAnsiSpelling, ""},
      {"the longest path that fits", deep + exe.substr(0, 259 - deep.size()), FolderProblem::None,
       testing_support::ToAnsi(deep)},
      {"one character more", deep + exe.substr(0, 260 - deep.size()), FolderProblem::PathTooLong, ""},
      {"far too long", deep + std::wstring(300, L'x') + L"\\" + exe, FolderProblem::PathTooLong, ""},
      // The copy IDAPI32.cfg.new (15 characters) must fit in the folder, whatever the program is called.
      {"a short name where the copy just fits", deep + L"s.exe", FolderProblem::None, testing_support::ToAnsi(deep)},
      {"a short name where the copy is one too long", L"C:\\" + std::wstring(241, L'd') + L"\\s.exe",
       FolderProblem::PathTooLong, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramFolder folder = ProgramFolderOf(c.path);
    EXPECT_EQ(folder.problem, c.problem);
    EXPECT_EQ(folder.exactFolder ? folder.exactFolder->Ansi() : "", c.appDir);
    if (c.path.rfind(L"\\\\?\\", 0) == 0) {
      // Shown as the folder it is, without the prefix.
      EXPECT_EQ(testing_support::ToAnsi(folder.trueFolder), c.appDir);
    } else {
      EXPECT_EQ(folder.trueFolder, FolderOf(c.path));
    }
  }
}

// Letters whose second byte in code page 932 is 0x5C, the backslash's, in the folder's and in the
// program's own name: the folder is cut at the real separator only.
TEST(ProgramFolderOf, ADoubleByteLetterIsNeverTakenForASeparator) {
  if (::GetACP() != 932) GTEST_SKIP() << "the cases are written for ANSI code page 932";
  const struct {
    std::wstring path;
    std::wstring folder;
  } cases[] = {
      {L"C:\\App\\表.exe", L"C:\\App\\"},
      {L"C:\\ソフト\\ソフト設定.exe", L"C:\\ソフト\\"},
      {L"C:\\表\\乗.exe", L"C:\\表\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing_support::ToUtf8(c.path));
    const ProgramFolder folder = ProgramFolderOf(c.path);
    EXPECT_EQ(folder.problem, FolderProblem::None);
    ASSERT_TRUE(folder.exactFolder);
    EXPECT_EQ(folder.exactFolder->Ansi(), testing_support::ToAnsi(c.folder));
    EXPECT_EQ(folder.trueFolder, c.folder);
  }
}

TEST(FindProgramFolder, IsTheFolderOfTheRunningProgram) {
  wchar_t path[MAX_PATH + 1] = {};
  const std::wstring own(path, ::GetModuleFileNameW(nullptr, path, MAX_PATH + 1));
  const ProgramFolder folder = FindProgramFolder();
  EXPECT_EQ(folder.problem, FolderProblem::None);
  ASSERT_TRUE(folder.exactFolder);
  EXPECT_EQ(folder.exactFolder->Ansi(), testing_support::ToAnsi(FolderOf(own)));
}

TEST(FolderNoticeText, NamesTheFolderAsTheFileSystemSpellsIt) {
  ProgramFolder folder;
  folder.trueFolder = L"C:\\Движок\\";
  folder.problem = FolderProblem::NoAnsiSpelling;
  EXPECT_EQ(testing_support::ToUtf8(FolderNoticeText(folder)), testing_support::NoAnsiSpellingText("C:\\Движок\\"));
  folder.problem = FolderProblem::PathTooLong;
  EXPECT_EQ(testing_support::ToUtf8(FolderNoticeText(folder)), testing_support::PathTooLongText("C:\\Движок\\"));
  folder.trueFolder = L"unix\\tmp\\Движок\\";
  folder.problem = FolderProblem::NotFullPath;
  EXPECT_EQ(testing_support::ToUtf8(FolderNoticeText(folder)), testing_support::NotFullPathText("unix\\tmp\\Движок\\"));
  folder.trueFolder = L"C:\\Движок\\";
  folder.problem = FolderProblem::BeyondSystemLimit;
  EXPECT_EQ(testing_support::ToUtf8(FolderNoticeText(folder)), testing_support::BeyondSystemLimitText("C:\\Движок\\"));
}
