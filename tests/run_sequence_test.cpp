// The required-file check: the missing files in table order, and the notice built from them.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "app/run_sequence.h"
#include "engine_config/engine_files.h"
#include "tests/support/expected.h"
#include "tests/support/sample_engine.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/text.h"

using app::CheckRequiredFiles;
using app::MissingFilesNotice;

TEST(CheckRequiredFiles, NamesTheMissingFilesInTableOrder) {
  testing_support::ScratchDir dir;
  testing_support::WriteEngineFiles(dir.Path(), {"Other.btl", "Charset.cvb", "IDAPI32.dll"});
  EXPECT_EQ(CheckRequiredFiles(dir.Path()), (std::vector<std::string_view>{"Charset.cvb", "IDAPI32.dll", "Other.btl"}));
}

// The check counts a file as the existence test does: a folder of its name, or a date outside
// the DOS range, is missing; hidden, system and read-only files are there.
TEST(CheckRequiredFiles, TakesPresenceFromTheExistenceTest) {
  testing_support::ScratchDir dir;
  testing_support::WriteEngineFiles(dir.Path(), {"IDAPI32.cfg"});
  dir.MakeDir("IDAPI32.cfg");
  ASSERT_TRUE(testing_support::SetLastWriteDay(dir.PathOf("Charset.cvb"), 1979, 6, 15));
  ASSERT_TRUE(testing_support::SetLastWriteDay(dir.PathOf("IDR20009.dll"), 2110, 6, 15));
  ASSERT_TRUE(::SetFileAttributesA(dir.PathOf("Bantam.dll").c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(::SetFileAttributesA(dir.PathOf("IDSQL32.dll").c_str(), FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(::SetFileAttributesA(dir.PathOf("Other.btl").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(CheckRequiredFiles(dir.Path()),
            (std::vector<std::string_view>{"Charset.cvb", "IDAPI32.cfg", "IDR20009.dll"}));
  ::SetFileAttributesA(dir.PathOf("Other.btl").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(CheckRequiredFiles, AllPresentNamesNone) {
  testing_support::ScratchDir dir;
  testing_support::WriteEngineFiles(dir.Path());
  EXPECT_TRUE(CheckRequiredFiles(dir.Path()).empty());
}

TEST(MissingFilesNotice, SeparatesTheNamesAndEndsWithTheStop) {
  const std::vector<std::string_view> one = {"Bantam.dll"};
  const std::vector<std::string_view> two = {"Bantam.dll", "Other.btl"};
  EXPECT_EQ(testing_support::ToUtf8(MissingFilesNotice("C:\\App\\", one)),
            testing_support::MissingFilesText("C:\\App\\", {"Bantam.dll"}));
  EXPECT_EQ(testing_support::ToUtf8(MissingFilesNotice("C:\\App\\", two)),
            "В папке C:\\App\\ отсутствуют необходимые системные файлы: Bantam.dll, Other.btl. Настройка не может "
            "быть выполнена.");
}

// The deployer puts into a folder the files the setup program checks for there, and the setup
// program itself: one list serves both.
TEST(CheckRequiredFiles, TheDeployedFilesAreTheCheckedOnesAndTheSetupProgram) {
  const testing_support::ScratchDir dir;
  const std::vector<std::string_view> checked = CheckRequiredFiles(dir.Path());
  ASSERT_EQ(engine_config::DeployedFiles.size(), checked.size() + 1);
  EXPECT_TRUE(std::equal(checked.begin(), checked.end(), engine_config::DeployedFiles.begin()));
  EXPECT_EQ(engine_config::DeployedFiles.back(), "engine_setup.exe");
}
