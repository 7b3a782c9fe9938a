// Finding a text inside a file's first text line, by line position and by file offset.
#pragma once

#include <cstdint>
#include <string>

struct LineMatch {
  std::int64_t position = 0;    // 1-based position in the line; 0 when the text does not occur
  std::int64_t fileOffset = 0;  // where the match's first character lies in the file
  bool Found() const { return position > 0; }
};

// The first occurrence of text in the file's first line that starts after its first skip
// characters. A missing file, an empty text and a line no longer than skip give no match.
// Reads the line as it streams in; EInOutError when the file cannot be opened, read or closed.
LineMatch FindInFirstLine(const std::string& fileName, const std::string& text, std::int64_t skip);

// skip plus the 1-based position of text in the first line after its first skip characters,
// or skip when it does not occur there; 0 when the file is missing.
std::int64_t PosInFirstLine(const std::string& fileName, const std::string& text, std::int64_t skip);
