// The position of a text in a file's first line, by name, as the tests and the bench ask for it.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/file_exists.h"
#include "rtl/first_line_reader.h"

namespace testing_support {

// skip plus the 1-based position of text in the file's first line after its first skip
// characters, or skip when it does not occur there; 0 when the file does not pass the existence
// test. EInOutError when the file cannot be opened, read or closed.
inline std::int64_t PosInFirstLine(const std::string& fileName, const std::string& text, std::int64_t skip) {
  if (!rtl::FileExists(fileName)) return 0;
  rtl::FirstLineReader line(fileName);
  const rtl::LineMatch match = line.Find(text, skip + 1);
  line.Close();
  return match.Found() ? match.position : skip;
}

}  // namespace testing_support
