// PatchCfgValue on real files: the splice, the cases it must leave alone, and its errors.
#include <windows.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "rtl/errors.h"
#include "tests/support/file_holder.h"
#include "tests/support/patch_in_folder.h"
#include "tests/support/sample_engine.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/time_limit.h"

using namespace std::string_literals;

using namespace testing_support;

namespace {

class CfgPatch : public ::testing::Test {
 protected:
  // Every patch waits a second at the most; a test that passes the limit retried forever.
  const testing_support::TimeLimit limit_{testing_support::kReplaceTestTimeLimitMs,
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  void WriteConfig(const std::string& bytes) { dir_.Write("IDAPI32.cfg", bytes); }
  int SpliceRandomFirstLines(int first, int count);
  std::string Config() const { return dir_.Read("IDAPI32.cfg"); }
  bool TempLeft() const { return dir_.Exists("IDAPI32.cfg.new"); }

  // Patches and expects the file to be exactly `expected` afterwards, with no copy left beside it.
  void ExpectPatchGives(const std::string& before, const std::string& value, const std::string& expected) {
    WriteConfig(before);
    PatchCfgValue(CfgFileName, kName, value);
    EXPECT_EQ(Config(), expected);
    EXPECT_FALSE(TempLeft());
  }

  template <class Error>
  void ExpectPatchRaises(const std::string& message) {
    const std::string before = Config();
    try {
      PatchCfgValue(CfgFileName, kName, kNewValue);
      ADD_FAILURE() << "no error raised";
    } catch (const Error& error) {
      EXPECT_EQ(error.Message(), message);
    }
    EXPECT_EQ(Config(), before) << "the old file must stay in force";
  }

  ScratchDir dir_;
  const std::string CfgFileName = dir_.PathOf("IDAPI32.cfg");
};

}  // namespace

TEST_F(CfgPatch, SplicesTheNewValueInPlaceOfTheOld) {
  const struct {
    const char* name;
    std::string before, value, after;
  } cases[] = {
      {"same length",
       "hdNET DIR\0\x01\x00"
       "OLD\0tail\nmore"s,
       "NEW",
       "hdNET DIR\0\x01\x00"
       "NEW\0tail\nmore"s},
      {"the file grows",
       "NET DIR\0\x01\x00"
       "A\0rest"s,
       "C:\\Longer\\Path\\",
       "NET DIR\0\x01\x00"
       "C:\\Longer\\Path\\\0rest"s},
      {"the file shrinks",
       "NET DIR\0\x01\x00"
       "C:\\A\\Long\\Old\\Value\\\0rest"s,
       "D:\\",
       "NET DIR\0\x01\x00"
       "D:\\\0rest"s},
      {"the first of two entries",
       "NET DIR\0\x01\x00"
       "ONE\0NET DIR\0\x01\x00"
       "TWO\0"s,
       "X",
       "NET DIR\0\x01\x00"
       "X\0NET DIR\0\x01\x00"
       "TWO\0"s},
      {"the value ends the file",
       "NET DIR\0\x01\x00"
       "OLD\0"s,
       "NEW",
       "NET DIR\0\x01\x00"
       "NEW\0"s},
      {"an empty old value", "NET DIR\0\x01\x00\0next\0"s, "NEW",
       "NET DIR\0\x01\x00"
       "NEW\0next\0"s},
      {"CR LF after the value",
       "NET DIR\0\x01\x00"
       "OLD\0\r\nline 2\r\n"s,
       "NEW",
       "NET DIR\0\x01\x00"
       "NEW\0\r\nline 2\r\n"s},
      {"the kept bytes are not looked at",
       "NET DIR\0\0\0"
       "OLD\0"s,
       "NEW",
       "NET DIR\0\0\0"
       "NEW\0"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectPatchGives(c.before, c.value, c.after);
  }
}

TEST_F(CfgPatch, TheSampleConfigurationGetsTheNewFolder) {
  const std::string before = MakeConfig("C:\\OLDPLACE\\");
  WriteConfig(before);
  PatchCfgValue(CfgFileName, kName, kNewValue);
  const std::string after = Config();
  EXPECT_EQ(NetDirValue(after), kNewValue);
  EXPECT_EQ(after.size(), before.size() + std::string(kNewValue).size() - std::string("C:\\OLDPLACE\\").size());
  EXPECT_EQ(after, MakeConfig(kNewValue));
}

TEST_F(CfgPatch, LeavesTheFileAloneWhenTheValueCannotBeLocated) {
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"the name only after the first LF",
       "header\nNET DIR\0\x01\x00"
       "OLD\0"s},
      {"the name only after the first CR LF",
       "header\r\nNET DIR\0\x01\x00"
       "OLD\0"s},
      {"an empty file", ""},
      {"0x1A at offset 128 hides the name", std::string(128, 'x') + "\x1A"
                                                                    "NET DIR\0\x01\x00"
                                                                    "OLD\0"s},
      {"no NUL after the value in the first line",
       "NET DIR\0\x01\x00"
       "OLD\nrest\0"s},
      {"no NUL after the value at all",
       "NET DIR\0\x01\x00"
       "OLD"s},
      {"a lone CR before the name",
       "\rNET DIR\0\x01\x00"
       "OLD\0"s},
      {"a lone CR inside the value",
       "NET DIR\0\x01\x00"
       "O\rLD\0"s},
      {"the name in another case",
       "net dir\0\x01\x00"
       "OLD\0"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectPatchGives(c.content, kNewValue, c.content);
  }
}

TEST_F(CfgPatch, NoConfigurationFileIsNoChange) {
  PatchCfgValue(CfgFileName, kName, kNewValue);
  EXPECT_FALSE(dir_.Exists("IDAPI32.cfg"));
  EXPECT_FALSE(TempLeft());
}

TEST_F(CfgPatch, FewerThanThreeBytesAfterTheNameIsAStreamReadError) {
  for (const std::string& content : {"abcNET DIR"s, "NET DIR\0\x01"s}) {
    WriteConfig(content);
    ExpectPatchRaises<rtl::EReadError>("Stream read error");
    EXPECT_FALSE(TempLeft());
  }
}

TEST_F(CfgPatch, AValueLongerThan255CharactersIsWrittenWhole) {
  const std::string value = "C:\\" + std::string(300, 'd') + "\\";
  ExpectPatchGives(
      "NET DIR\0\x01\x00"
      "OLD\0"s,
      value, "NET DIR\0\x01\x00"s + value + '\0');
}

TEST_F(CfgPatch, ALeftoverCopyFromAnEarlierRunIsReplaced) {
  dir_.Write("IDAPI32.cfg.new", std::string(10000, 'J'));
  ExpectPatchGives(MakeConfig("OLD"), kNewValue, MakeConfig(kNewValue));
}

TEST_F(CfgPatch, ALeftoverCopyHeldOpenByAnotherProgramStopsThePatch) {
  WriteConfig(MakeConfig("OLD"));
  dir_.Write("IDAPI32.cfg.new", "theirs");
  {
    const testing_support::FileHolder holder(CfgFileName + ".new", testing_support::HoldMode::Writing);
    ASSERT_TRUE(holder.Holds());
    ExpectPatchRaises<rtl::EFCreateError>("Cannot create file " + CfgFileName + ".new");
  }
  EXPECT_EQ(dir_.Read("IDAPI32.cfg.new"), "theirs") << "another program's file is not ours to empty";
}

TEST_F(CfgPatch, PatchingTwiceGivesTheSameFileAsOnce) {
  WriteConfig(MakeConfig("C:\\OLDPLACE\\"));
  PatchCfgValue(CfgFileName, kName, kNewValue);
  const std::string once = Config();
  PatchCfgValue(CfgFileName, kName, kNewValue);
  EXPECT_EQ(Config(), once);
}

TEST_F(CfgPatch, FileHeldOpenForWritingByAnotherHandle) {
  WriteConfig(MakeConfig("OLD"));
  const testing_support::FileHolder holder(CfgFileName, testing_support::HoldMode::Writing);
  ASSERT_TRUE(holder.Holds());
  ExpectPatchRaises<rtl::EInOutError>("I/O error 32");
  EXPECT_FALSE(TempLeft());
}

TEST_F(CfgPatch, FileHeldOpenForReadingWithReadSharing) {
  WriteConfig(MakeConfig("OLD"));
  const testing_support::FileHolder holder(CfgFileName, testing_support::HoldMode::Reading);
  ASSERT_TRUE(holder.Holds());
  ExpectPatchRaises<rtl::EFOpenError>("Cannot open file " + CfgFileName);
  EXPECT_FALSE(TempLeft());
}

TEST_F(CfgPatch, TemporaryFileThatCannotBeCreated) {
  WriteConfig(MakeConfig("OLD"));
  dir_.MakeDir("IDAPI32.cfg.new");
  ExpectPatchRaises<rtl::EFCreateError>("Cannot create file " + CfgFileName + ".new");
}

// A handle that reads only the file's attributes (as a file manager or an indexer keeps one)
// lets the file be opened exclusively, but the file cannot be replaced while it is open.
TEST_F(CfgPatch, ConfigurationFileThatCannotBeReplaced) {
  WriteConfig(MakeConfig("OLD"));
  {
    const testing_support::FileHolder holder(CfgFileName, testing_support::HoldMode::AttributesOnly);
    ASSERT_TRUE(holder.Holds());
    try {
      PatchCfgValue(CfgFileName, kName, kNewValue);
      ADD_FAILURE() << "no error raised";
    } catch (const rtl::EFReplaceError& error) {
      EXPECT_NE(error.Message().find(CfgFileName), std::string::npos) << error.Message();
    }
  }
  EXPECT_EQ(Config(), MakeConfig("OLD"));
  EXPECT_FALSE(TempLeft());
}

// Every outcome is either the exact splice or the old file, over first lines of every shape.
// Patches random first lines, rounds [first, first + count), each of its own seed; returns how
// many were spliced.
int CfgPatch::SpliceRandomFirstLines(int first, int count) {
  const std::string pieces[] = {"NET DIR", "NET DIR\0\x01\x00"s, "\0"s, "\r", "\n", "\r\n", "\x1A", "x", "NET", "C:\\"};
  int spliced = 0;
  for (int round = first; round < first + count; ++round) {
    std::mt19937 random(20261218u + static_cast<unsigned>(round));
    std::string before;
    const int pieceCount = std::uniform_int_distribution<int>(0, 40)(random);
    for (int i = 0; i < pieceCount; ++i) before += pieces[std::uniform_int_distribution<std::size_t>(0, 9)(random)];
    if (round % 3 == 0) before = std::string(std::uniform_int_distribution<int>(100, 140)(random), 'p') + before;
    SCOPED_TRACE(testing::PrintToString(before));
    WriteConfig(before);
    try {
      PatchCfgValue(CfgFileName, kName, kNewValue);
    } catch (const rtl::EReadError&) {
    }
    EXPECT_FALSE(TempLeft());
    const std::string after = Config();
    if (after == before) continue;
    // What changed must be the value after the first name, cut at the first NUL after it.
    const auto name = before.find(kName);
    if (name == std::string::npos) {
      ADD_FAILURE() << "a line without the name was changed";
      continue;
    }
    const auto valueStart = name + std::string(kName).size() + 3;
    const auto valueEnd = before.find('\0', valueStart);
    if (valueEnd == std::string::npos) {
      ADD_FAILURE() << "a value without its NUL was changed";
      continue;
    }
    EXPECT_EQ(after, before.substr(0, valueStart) + kNewValue + before.substr(valueEnd));
    ++spliced;
  }
  return spliced;
}

// Two halves of one set of rounds, each a test of its own, so that CTest runs them side by side.
TEST_F(CfgPatch, RandomFirstLinesAreSplicedExactlyOrLeftAlone) {
  EXPECT_GT(SpliceRandomFirstLines(0, 200), 10) << "too few inputs were patched for the check to mean much";
}

TEST_F(CfgPatch, MoreRandomFirstLinesAreSplicedExactlyOrLeftAlone) {
  EXPECT_GT(SpliceRandomFirstLines(200, 200), 10) << "too few inputs were patched for the check to mean much";
}
