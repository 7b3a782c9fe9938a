// Finding texts inside a file's first text line: the search by line position, and the patch's
// search for an entry and the end of its value.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/first_line_reader.h"

namespace engine_config {

// skip plus the 1-based position of text in the file's first line after its first skip
// characters, or skip when it does not occur there; 0 when the file does not pass the existence
// test. EInOutError when the file cannot be opened, read or closed.
std::int64_t PosInFirstLine(const std::string& fileName, const std::string& text, std::int64_t skip);

struct EntryMatch {
  rtl::LineMatch name;      // the entry's name
  rtl::LineMatch valueEnd;  // the first NUL from the value's first byte on
};

// In one pass over the first line that line reads: the first occurrence of name, then the first
// NUL at or after the value's first byte, which lies valueGap characters after the name's end.
EntryMatch FindEntry(rtl::FirstLineReader& line, const std::string& name, std::int64_t valueGap);

}  // namespace engine_config
