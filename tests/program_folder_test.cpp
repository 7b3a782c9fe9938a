// The program's folder from its UTF-16 path: its exact ANSI spelling, or why there is none.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/program_folder.h"
#include "app/run_sequence.h"
#include "tests/support/expected.h"
#include "tests/support/text.h"

TEST(FolderOf, KeepsEverythingUpToTheLastSeparator) {
  EXPECT_EQ(FolderOf("C:\\App\\setup.exe"), "C:\\App\\");
  EXPECT_EQ(FolderOf("C:\\A.b\\c d\\setup.exe"), "C:\\A.b\\c d\\");
  EXPECT_EQ(FolderOf("C:setup.exe"), "C:");
  EXPECT_EQ(FolderOf("\\\\server\\share\\setup.exe"), "\\\\server\\share\\");
  EXPECT_EQ(FolderOf("setup.exe"), "");
  EXPECT_EQ(FolderOf(L"C:\\Движок\\setup.exe"), L"C:\\Движок\\");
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
      {"Cyrillic", L"C:\\Движок\\engine_setup.exe", FolderProblem::NoAnsiSpelling, ""},
      {"Chinese", L"C:\\数据库\\engine_setup.exe", FolderProblem::NoAnsiSpelling, ""},
      // The best-fit spelling would be C:\App\, another folder.
      {"a look-alike of another folder", L"C:\\\u0100pp\\engine_setup.exe", FolderProblem::NoAnsiSpelling, ""},
      {"a character outside the BMP", L"C:\\\U0001F600\\engine_setup.exe", FolderProblem::NoAnsiSpelling, ""},
      {"the longest path that fits", deep + exe.substr(0, 259 - deep.size()), FolderProblem::None,
       testing_support::ToAnsi(deep)},
      {"one character more", deep + exe.substr(0, 260 - deep.size()), FolderProblem::PathTooLong, ""},
      {"far too long", deep + std::wstring(300, L'x') + L"\\" + exe, FolderProblem::PathTooLong, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramFolder folder = ProgramFolderOf(c.path);
    EXPECT_EQ(folder.problem, c.problem);
    EXPECT_EQ(folder.AppDir, c.appDir);
    EXPECT_EQ(folder.trueFolder, FolderOf(c.path));
  }
}

TEST(FindProgramFolder, IsTheFolderOfTheRunningProgram) {
  char path[MAX_PATH + 1] = {};
  const std::string own(path, ::GetModuleFileNameA(nullptr, path, sizeof path));
  const ProgramFolder folder = FindProgramFolder();
  EXPECT_EQ(folder.problem, FolderProblem::None);
  EXPECT_EQ(folder.AppDir, FolderOf(own));
}

TEST(FolderNoticeText, NamesTheFolderAsTheFileSystemSpellsIt) {
  ProgramFolder folder;
  folder.trueFolder = L"C:\\Движок\\";
  folder.problem = FolderProblem::NoAnsiSpelling;
  EXPECT_EQ(testing_support::ToUtf8(FolderNoticeText(folder)), testing_support::NoAnsiSpellingText("C:\\Движок\\"));
  folder.problem = FolderProblem::PathTooLong;
  EXPECT_EQ(testing_support::ToUtf8(FolderNoticeText(folder)), testing_support::PathTooLongText("C:\\Движок\\"));
}
