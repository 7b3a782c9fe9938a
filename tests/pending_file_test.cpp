// PendingFile on its own: a new file that takes another's place whole, with its attributes but
// read-only, or leaves nothing behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "rtl/errors.h"
#include "rtl/file_stream.h"
#include "rtl/pending_file.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/time_limit.h"
#include "tests/support/windows_rules.h"

using testing_support::ScratchDir;

namespace {

class PendingFileTest : public ::testing::Test {
 protected:
  // Writes bytes into a pending file beside target and puts it in place of target.
  void ReplaceWith(const std::string& bytes) {
    rtl::PendingFile copy(target_ + ".new");
    copy.Stream().WriteBuffer(bytes.data(), bytes.size());
    rtl::TFileStream old(target_, rtl::FileMode::OpenReadExclusive);
    copy.Replace(old, target_);
  }

  const testing_support::TimeLimit limit_{30000, "a replace"};
  ScratchDir dir_;
  const std::string target_ = dir_.PathOf("settings.dat");
};

}  // namespace

TEST_F(PendingFileTest, TakesTheOldFilesPlaceWithItsAttributesButReadOnly) {
  const testing_support::ReadOnlyFilesResistReplace windows;
  dir_.Write("settings.dat", "old bytes");
  ASSERT_TRUE(::SetFileAttributesA(target_.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  ReplaceWith("new bytes");
  EXPECT_EQ(dir_.Read("settings.dat"), "new bytes");
  EXPECT_EQ(::GetFileAttributesA(target_.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_FALSE(dir_.Exists("settings.dat.new"));
  ::SetFileAttributesA(target_.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(PendingFileTest, OneThatNeverTakesAPlaceLeavesNothingBehind) {
  {
    rtl::PendingFile copy(target_ + ".new");
    copy.Stream().WriteBuffer("half", 4);
  }
  EXPECT_FALSE(dir_.Exists("settings.dat.new"));
}

TEST_F(PendingFileTest, IsNeverMadeOverAnExistingFile) {
  dir_.Write("settings.dat.new", "someone else's");
  EXPECT_THROW(rtl::PendingFile copy(target_ + ".new"), rtl::EFCreateError);
  EXPECT_EQ(dir_.Read("settings.dat.new"), "someone else's");
}
