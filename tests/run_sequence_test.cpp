// The order of the required-file check and the run state it leaves.
#include <gtest/gtest.h>

#include "app/run_sequence.h"
#include "tests/support/sample_engine.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/text.h"

TEST(CheckRequiredFiles, NamesTheMissingFilesInTableOrder) {
  testing_support::ScratchDir dir;
  testing_support::WriteEngineFiles(dir.Path(), {"Other.btl", "Charset.cvb", "IDAPI32.dll"});
  std::wstring MsgText;
  EXPECT_TRUE(CheckRequiredFiles(dir.Path(), MsgText));
  EXPECT_EQ(testing_support::ToUtf8(MsgText), "Charset.cvb, IDAPI32.dll, Other.btl, ");
}

TEST(CheckRequiredFiles, AllPresentLeavesTheFlagClear) {
  testing_support::ScratchDir dir;
  testing_support::WriteEngineFiles(dir.Path());
  std::wstring MsgText;
  EXPECT_FALSE(CheckRequiredFiles(dir.Path(), MsgText));
  EXPECT_TRUE(MsgText.empty());
}
