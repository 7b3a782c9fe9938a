// Searches the first line of a file as text, a block at a time, without holding the line.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/handles.h"

namespace rtl {

// CRs left out of the line in a row, with no character between them: one record for them all,
// so that a line of nothing but CRs takes no memory for them.
struct LeftOutCrs {
  std::int64_t position;  // the line position of the character after them
  std::int64_t count;
};

struct LineMatch {
  std::int64_t position = 0;    // 1-based position in the line; 0 when the text does not occur
  std::int64_t fileOffset = 0;  // where the match's first character lies in the file
  bool Found() const { return position > 0; }
};

// Reads the first line of a file by the line rules (ApplyLineRules in first_line_reader.cpp: LF or CR LF
// ends it, a lone CR is left out, 0x1A ends it at the start of a 128-byte block, so does the end
// of the file, every other byte is a character) and finds texts in it. Errors are EInOutError
// with the system's error code.
class FirstLineReader {
 public:
  // Opens the file for reading and lets others read it too. What opens must be a disk file: a
  // pipe under a file's name would hold the first read forever (EInOutError, ERROR_BAD_FILE_TYPE).
  explicit FirstLineReader(const std::string& path);
  // Reads through file, a handle that stays the caller's, from its current position, which must
  // be the start of the file.
  explicit FirstLineReader(HANDLE file) noexcept : file_(file) {}

  // The first occurrence of text that starts at line position from or later. Each call goes on
  // reading where the one before stopped, so from must not lie before the previous match; the
  // line is read no further than the match. An empty text never occurs.
  LineMatch Find(std::string_view text, std::int64_t from);

  // Closes the file the reader opened, raising EInOutError when the system cannot: a search is a
  // read of a text file, whose close is checked as its reads are. A handle it was given stays open.
  void Close();

 private:
  // Drops the characters before line position keepFrom (never one at or after it).
  void DropBefore(std::int64_t keepFrom);
  // Reads the file's next block and appends the line's characters in it.
  void ReadBlock();
  std::int64_t FileOffsetOf(std::int64_t position) const;

  FileHandle owned_;
  HANDLE file_;
  std::vector<char> buffer_;     // the line's characters from line position first_ on, then room
  std::size_t end_ = 0;          // how many of buffer_ hold characters
  std::int64_t first_ = 1;       // the line position of buffer_[0]
  std::int64_t nextOffset_ = 0;  // the file offset of the next block
  std::vector<LeftOutCrs> crs_;  // the CRs left out behind first_, by the line position after them
  std::int64_t crsBefore_ = 0;   // the CRs left out before first_
  bool lineEnded_ = false;
};

}  // namespace rtl
