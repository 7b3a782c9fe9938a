// Searches the first line of a file as text, a block at a time, without holding the line.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/byte_scan.h"
#include "rtl/handles.h"

namespace rtl {

struct LineMatch {
  std::int64_t position = 0;    // 1-based position in the line; 0 when the text does not occur
  std::int64_t fileOffset = 0;  // where the match's first character lies in the file
  bool Found() const { return position > 0; }
};

// Reads the first line of a file by the line rules (rtl/line_rules.h: LF or CR LF ends it, a lone
// CR is left out, 0x1A ends it at the start of a 128-byte block, so does the end of the file,
// every other byte is a character) and finds texts in it. Errors are EInOutError
// with the system's error code.
class FirstLineReader {
 public:
  // Opens the file for reading and lets others read it too. What opens must be a disk file: a
  // pipe under a file's name would hold the first read forever (EInOutError, ERROR_BAD_FILE_TYPE).
  // The file is read kBlockSize bytes at a time: a block this size still lies in a processor's
  // second-level cache when the scan reads it after the ReadFile that filled it, where one of
  // 1 MiB has gone on to the third (a 256 MiB file searched 2 to 3 ms sooner, under Wine, whose
  // ReadFile of 64 KiB blocks reads it no faster). The tests give smaller blocks, to put many
  // edges of them in a small file.
  static constexpr std::size_t kBlockSize = 256 * 1024;

  explicit FirstLineReader(const std::string& path, std::size_t blockSize = kBlockSize);
  // Reads through file, a handle that stays the caller's, from its current position, which must
  // be the start of the file.
  explicit FirstLineReader(HANDLE file, std::size_t blockSize = kBlockSize) noexcept
      : file_(file), blockSize_(blockSize) {}
  // The block lies in memory the reader owns: neither copied nor moved.
  FirstLineReader(const FirstLineReader&) = delete;
  FirstLineReader& operator=(const FirstLineReader&) = delete;

  // The first occurrence of text that starts at line position from or later. Each call goes on
  // reading where the one before stopped, so from must not lie before the previous match; the
  // line is read no further than the match. An empty text, or one with a CR or LF (never a
  // character of the line), never occurs.
  LineMatch Find(std::string_view text, std::int64_t from);

  // Closes the file the reader opened, raising EInOutError when the system cannot: a search is a
  // read of a text file, whose close is checked as its reads are. A handle it was given stays open.
  void Close();

 private:
  // The outcome of comparing the text with the line's characters from some place on.
  enum class Comparison { Match, Mismatch, NeedsMore };
  // Compares text[matched, ...) with the characters from block index at on, to the block's end.
  Comparison CompareFrom(std::string_view text, std::size_t matched, std::size_t at) const;
  // Tries the starts among the held characters, with what follows them in this block.
  LineMatch FindInHeld(std::string_view text, std::int64_t from);
  // Holds the characters from block index at to the block's end: a match that starts there may
  // run on into the next block.
  void HoldRestOfBlock(std::size_t at);
  // Whether the byte at block index at ends the line where it stands.
  bool EndsLineAt(std::size_t at) const;
  // What the scan from block index at_ on stops at, for text.
  LineStops StopsFor(std::string_view text) const;
  // Reads the file's next block; false at the end of the file.
  bool ReadBlock();

  FileHandle owned_;
  HANDLE file_;
  std::size_t blockSize_;
  std::unique_ptr<char[]> storage_;        // the memory of the block
  char* block_ = nullptr;                  // the block read last, in storage_ at a cache line's start
  std::size_t size_ = 0;                   // how many bytes of block_ it holds
  std::size_t at_ = 0;                     // the index in block_ of the next byte not yet taken
  std::int64_t blockOffset_ = 0;           // the file offset of block_[0]
  std::int64_t position_ = 1;              // the line position of the next character
  bool countCrs_ = false;                  // a CR was seen in this block: the scan counts them, not stops at them
  std::string held_;                       // characters just before position_ that a match may start among
  std::vector<std::int64_t> heldOffsets_;  // and their file offsets
  bool lineEnded_ = false;
};

}  // namespace rtl
