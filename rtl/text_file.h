// Reads the first line of a file as text, one character at a time, without holding the line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/handles.h"

namespace rtl {

// Line rules: LF ends the line, so does CR LF; a CR not followed by LF is left out; a 0x1A byte
// ends the line when it starts a 128-byte block; the end of the file ends it; every other byte,
// NUL included, belongs to the line. Errors are EInOutError with the system's error code.
class FirstLineReader {
 public:
  // Opens the file for reading and lets others read it too.
  explicit FirstLineReader(const std::string& path);

  // Gives the next character of the line and the file offset it was read from; false at the end.
  bool Next(char& character, std::int64_t& fileOffset);

  void Close();

 private:
  bool ReadByte(unsigned char& byte, std::int64_t& offset);
  bool PeekByte(unsigned char& byte);
  bool Fill();

  FileHandle handle_;
  std::vector<unsigned char> buffer_;
  std::size_t used_ = 0;
  std::size_t filled_ = 0;
  std::int64_t bufferOffset_ = 0;  // file offset of buffer_[0]
  bool atEnd_ = false;
  bool lineEnded_ = false;
};

}  // namespace rtl
