// Searches the first line of a file as text, a block at a time, without holding the line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/handles.h"

namespace rtl {

struct LineMatch {
  std::int64_t position = 0;    // 1-based position in the line; 0 when the text does not occur
  std::int64_t fileOffset = 0;  // where the match's first character lies in the file
  bool Found() const { return position > 0; }
};

// Line rules: LF ends the line, so does CR LF; a CR not followed by LF is left out; a 0x1A byte
// ends the line when it starts a 128-byte block; the end of the file ends it; every other byte,
// NUL included, belongs to the line. (So no CR is ever part of the line.) Errors are EInOutError
// with the system's error code.
class FirstLineReader {
 public:
  // Opens the file for reading and lets others read it too.
  explicit FirstLineReader(const std::string& path);
  // Reads through file, a handle that stays the caller's, from its current position, which must
  // be the start of the file.
  explicit FirstLineReader(HANDLE file) noexcept : file_(file) {}

  // The first occurrence of text that starts at line position from or later. Each call goes on
  // reading where the one before stopped, so from must not lie before the previous match; the
  // line is read no further than the match. An empty text never occurs.
  LineMatch Find(std::string_view text, std::int64_t from);

  // Closes the file the reader opened; a handle it was given stays open.
  void Close();

 private:
  // Drops the characters before keepFrom and appends the line's next block, noting in the same
  // pass where watch first stands in it.
  void ReadBlock(std::int64_t keepFrom, char watch);
  // The index in buffer_ of the first occurrence of text that starts at index start or later.
  std::size_t SearchFrom(std::size_t start, std::string_view text) const;
  std::int64_t FileOffsetOf(std::int64_t position) const;

  FileHandle owned_;
  HANDLE file_;
  std::vector<char> buffer_;  // line characters, buffer_[0] at line position firstPosition_
  std::size_t end_ = 0;       // how many of buffer_ hold characters
  std::int64_t firstPosition_ = 1;
  std::int64_t nextOffset_ = 0;    // file offset of the next block
  std::vector<std::int64_t> crs_;  // for each CR left out (from firstPosition_ on): the position after it
  std::int64_t crsDropped_ = 0;    // CRs left out before firstPosition_
  bool lineEnded_ = false;
  // The last block appended starts at blockStart_, and holds no watched_ before firstWatched_.
  std::size_t blockStart_ = 0;
  std::size_t firstWatched_ = 0;
  char watched_ = 0;
};

}  // namespace rtl
