// PosInFirstLine against the text-file line rules, on real files.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "rtl/errors.h"
#include "tests/support/file_holder.h"
#include "tests/support/first_line_position.h"
#include "tests/support/scratch_dir.h"

using testing_support::PosInFirstLine;

using namespace std::string_literals;
using testing_support::ScratchDir;

namespace {

struct Case {
  const char* name;
  std::string content;
  std::string text;
  std::int64_t skip;
  std::int64_t expected;
};

std::string Block(char fill) {
  return std::string(128, fill);
}

}  // namespace

TEST(PosInFirstLine, LineRules) {
  const Case cases[] = {
      {"found at the start", "abc", "abc", 0, 1},
      {"found after others", "xxabc", "abc", 0, 3},
      {"not found gives the skip", "abc", "zz", 0, 0},
      {"LF ends the line", "ab\nNET", "NET", 0, 0},
      {"CR LF ends the line", "ab\r\nNET", "NET", 0, 0},
      {"a lone CR is left out of the line", "a\rbc", "abc", 0, 1},
      {"a lone CR shifts positions", "\rxabc", "abc", 0, 2},
      {"a CR at the end of the file", "abc\r", "abc", 0, 1},
      {"0x1A at offset 0 ends the line",
       "\x1A"
       "abc",
       "abc", 0, 0},
      {"0x1A elsewhere is a character",
       "ab\x1A"
       "cd",
       "\x1A"
       "cd",
       0, 3},
      {"0x1A at offset 128 ends the line", Block('x') + "\x1A" + "NET", "NET", 0, 0},
      {"0x1A at offset 127 does not", Block('x').substr(1) + "\x1A" + "NET", "NET", 0, 129},
      {"0x1A at offset 256 ends the line",
       Block('x') + Block('y') +
           "\x1A"
           "NET",
       "NET", 0, 0},
      {"NUL bytes are characters", "a\0b\0c"s, "\0c"s, 0, 4},
      {"a line longer than any buffer", std::string(200000, 'q') + "NET", "NET", 0, 200001},
      {"a match across the edge of the reader's block", std::string(rtl::FirstLineReader::kBlockSize - 1, 'q') + "NET",
       "NET", 0, static_cast<std::int64_t>(rtl::FirstLineReader::kBlockSize)},
      {"an empty file", "", "abc", 0, 0},
      {"an empty text never occurs", "abc", "", 0, 0},
      {"the skip passes over an occurrence", "abcabc", "abc", 1, 4},
      {"the skip counts only characters after it", "abcabc", "abc", 3, 4},
      {"not found after the skip gives the skip", "abcabc", "abc", 4, 4},
      {"nothing left after the skip", "abc", "c", 3, 3},
      {"a skip beyond the line", "abc", "c", 10, 10},
      {"the NUL after a value",
       "NET DIR\0\x01\x00"
       "C:\\\0"s,
       "\0"s, 10, 14},
      {"the first of two occurrences", "aNET DIRbNET DIR", "NET DIR", 0, 2},
      {"case matters", "net dir", "NET DIR", 0, 0},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("line.cfg", c.content);
    EXPECT_EQ(PosInFirstLine(dir.PathOf("line.cfg"), c.text, c.skip), c.expected);
  }
}

TEST(PosInFirstLine, MissingFileOrDirectoryGivesZeroWhateverTheSkip) {
  ScratchDir dir;
  dir.MakeDir("folder.cfg");
  EXPECT_EQ(PosInFirstLine(dir.PathOf("absent.cfg"), "x", 5), 0);
  EXPECT_EQ(PosInFirstLine(dir.PathOf("folder.cfg"), "x", 5), 0);
}

TEST(FirstLineReader, ReportsFileOffsetsApartFromLinePositions) {
  ScratchDir dir;
  dir.Write("line.cfg", "\r\rab\0"s);
  rtl::FirstLineReader line(dir.PathOf("line.cfg"));
  const rtl::LineMatch match = line.Find("\0"s, 1);
  EXPECT_EQ(match.position, 3);
  EXPECT_EQ(match.fileOffset, 4);
}

TEST(PosInFirstLine, FileHeldOpenForWritingGivesIoError32) {
  ScratchDir dir;
  dir.Write("held.cfg", "NET DIR");
  const std::string path = dir.PathOf("held.cfg");
  const testing_support::FileHolder holder(path, testing_support::HoldMode::Writing);
  ASSERT_TRUE(holder.Holds());
  try {
    PosInFirstLine(path, "NET DIR", 0);
    ADD_FAILURE() << "no error raised";
  } catch (const rtl::EInOutError& error) {
    EXPECT_STREQ(error.ClassName(), "EInOutError");
    EXPECT_EQ(error.Message(), "I/O error 32");
  }
}

TEST(PosInFirstLine, FileHeldOpenForReadingWithReadSharingCanStillBeSearched) {
  ScratchDir dir;
  dir.Write("held.cfg", "xNET DIR");
  const std::string path = dir.PathOf("held.cfg");
  const testing_support::FileHolder holder(path, testing_support::HoldMode::Reading);
  ASSERT_TRUE(holder.Holds());
  EXPECT_EQ(PosInFirstLine(path, "NET DIR", 0), 2);
}
