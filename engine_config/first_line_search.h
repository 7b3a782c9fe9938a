// Finding a text inside a file's first text line, by line position and by file offset.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "rtl/text_file.h"

namespace engine_config {

// The first occurrence of text in the file's first line that starts after its first skip
// characters. A missing file, an empty text and a line no longer than skip give no match.
// EInOutError when the file cannot be opened, read or closed.
rtl::LineMatch FindInFirstLine(const std::string& fileName, const std::string& text, std::int64_t skip);

// skip plus the 1-based position of text in the first line after its first skip characters,
// or skip when it does not occur there; 0 when the file is missing.
std::int64_t PosInFirstLine(const std::string& fileName, const std::string& text, std::int64_t skip);

struct EntryMatch {
  rtl::LineMatch name;      // the entry's name
  rtl::LineMatch valueEnd;  // the first NUL from the value's first byte on
};

// In one pass over the first line: the first occurrence of name, then the first NUL at or after
// the value's first byte, which lies valueGap characters after the name's end. No match when the
// file is missing or the name does not occur.
EntryMatch FindEntryInFirstLine(const std::string& fileName, const std::string& name, std::int64_t valueGap);
// The same through file, a handle open for reading at the start of the file, which stays open.
EntryMatch FindEntryInFirstLine(HANDLE file, const std::string& name, std::int64_t valueGap);

}  // namespace engine_config
