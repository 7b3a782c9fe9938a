// Finding the patch's entry inside a file's first text line, and the end of its value.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/first_line_reader.h"

namespace engine_config {

struct EntryMatch {
  rtl::LineMatch name;      // the entry's name
  rtl::LineMatch valueEnd;  // the first NUL from the value's first byte on
};

// In one pass over the first line that line reads: the first occurrence of name, then the first
// NUL at or after the value's first byte, which lies valueGap characters after the name's end.
EntryMatch FindEntry(rtl::FirstLineReader& line, const std::string& name, std::int64_t valueGap);

}  // namespace engine_config
