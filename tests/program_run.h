// The fixture of the end-to-end tests: the built program copied into a scratch folder, run as a
// user would run it, its one box read back from the screen, the files and registry checked.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/box_answerer.h"
#include "tests/support/expect_registry.h"
#include "tests/support/expected.h"
#include "tests/support/registry_helpers.h"
#include "tests/support/sample_engine.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/text.h"

namespace testing_support {

inline constexpr char kProgram[] = "engine_setup.exe";
inline constexpr char kOldValue[] = "C:\\OLDPLACE\\";

class ProgramRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(::CopyFileA((OwnFolder() + kProgram).c_str(), app_.PathOf(kProgram).c_str(), FALSE));
  }

  RunResult Run(const std::string& arguments = "", const std::string& workingDirectory = "",
                const BoxObserver& observe = {}) {
    std::string line = "\"" + app_.PathOf(kProgram) + "\"";
    if (!arguments.empty()) line += " " + arguments;
    RunResult result = RunAndAnswer(line, workingDirectory.empty() ? app_.Path() : workingDirectory, 30000, observe);
    EXPECT_TRUE(result.finished) << "the program did not end";
    return result;
  }

  // folder (UTF-16, with its trailing backslash) created with a copy of the program and a complete
  // engine whose "NET DIR" is kOldValue; its parents must exist.
  static std::wstring MakeEngineFolder(const std::wstring& folder) {
    EXPECT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr)) << ToUtf8(folder);
    EXPECT_TRUE(::CopyFileW(FromAnsi(OwnFolder() + kProgram).c_str(), (folder + FromAnsi(kProgram)).c_str(), FALSE));
    WriteEngineFiles(folder, {}, kOldValue);
    return folder;
  }

  // Runs the program (or another one) lying in folder, from that folder.
  static RunResult RunIn(const std::wstring& folder, const std::wstring& program = FromAnsi(kProgram)) {
    RunResult result = RunAndAnswer(L"\"" + folder + program + L"\"", folder);
    EXPECT_TRUE(result.finished) << "the program did not end";
    return result;
  }

  std::string Folder() const { return CodePageToUtf8(app_.Path(), CP_ACP); }
  std::string Config() const { return app_.Read("IDAPI32.cfg"); }

  void ExpectOneBox(const RunResult& result, const std::string& text, BoxIcon icon) {
    ASSERT_EQ(result.boxes.size(), 1u);
    EXPECT_EQ(result.boxes[0].caption, kCaption);
    EXPECT_EQ(result.boxes[0].text, text);
    EXPECT_EQ(result.boxes[0].icon, icon);
    EXPECT_EQ(result.boxes[0].buttons, OkButton());
  }

  // Success for the program in folder (ANSI, with its trailing backslash; the scratch folder
  // by default): the notice, the patched value, no copy left, every registry value.
  void ExpectSuccess(const RunResult& result, const std::string& folder = {}) {
    const std::string dir = folder.empty() ? app_.Path() : folder;
    EXPECT_EQ(result.exitCode, 0u);
    ExpectOneBox(result, kSuccessText, BoxIcon::Information);
    EXPECT_EQ(NetDirValue(ReadFileBytes(dir + "IDAPI32.cfg")), dir);
    EXPECT_FALSE(PathExists(dir + "IDAPI32.cfg.new"));
    ExpectAllValuesWritten(dir);
  }

  void ExpectNothingWritten() {
    EXPECT_FALSE(RegistryKeyExists(kEngineKey));
    EXPECT_FALSE(app_.Exists("IDAPI32.cfg.new"));
  }

  CleanEngineRegistry clean_;
  ScratchDir app_;
};

}  // namespace testing_support
