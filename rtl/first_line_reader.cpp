// FirstLineReader: the file a block at a time, the line rules over each block, and the search.
#include "rtl/first_line_reader.h"

#include <algorithm>
#include <cstring>

#include "rtl/byte_scan.h"
#include "rtl/errors.h"

namespace rtl {
namespace {

constexpr char kLf = 0x0A;
constexpr char kCr = 0x0D;
constexpr char kEof = 0x1A;
constexpr std::int64_t kTextBlock = 128;
// Large enough that a search runs at the speed of reading, small enough to stay in the cache.
constexpr std::size_t kReadBlock = 64 * 1024;

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The index of the first 0x1A in bytes[from, to) that starts a 128-byte block of the file, where
// bytes[0] lies at file offset offset; to when there is none.
std::size_t FirstEndMark(const char* bytes, std::size_t from, std::size_t to, std::int64_t offset) {
  const auto intoBlock = static_cast<std::size_t>((offset + static_cast<std::int64_t>(from)) % kTextBlock);
  for (std::size_t at = from + (intoBlock == 0 ? 0 : kTextBlock - intoBlock); at < to; at += kTextBlock) {
    if (bytes[at] == kEof) return at;
  }
  return to;
}

void NoteLeftOutCrs(std::vector<LeftOutCrs>& crs, std::int64_t position, std::int64_t count) {
  if (!crs.empty() && crs.back().position == position) {
    crs.back().count += count;
  } else {
    crs.push_back({position, count});
  }
}

// How many CRs stand in a row from bytes[0] on. Taken a run at a time, a file of nothing but CRs
// is read at the speed of any other.
std::size_t CrRun(const char* bytes, std::size_t size) {
  std::size_t run = 0;
  while (run < size && bytes[run] == kCr) ++run;
  return run;
}

// How many CRs the records [begin, end) stand for.
std::int64_t CrsUpTo(std::vector<LeftOutCrs>::const_iterator begin, std::vector<LeftOutCrs>::const_iterator end) {
  std::int64_t count = 0;
  for (auto record = begin; record != end; ++record) count += record->count;
  return count;
}

auto FirstCrsAfter(const std::vector<LeftOutCrs>& crs, std::int64_t position) {
  return std::upper_bound(crs.begin(), crs.end(), position,
                          [](std::int64_t at, const LeftOutCrs& record) { return at < record.position; });
}

struct RulesResult {
  std::size_t characters;  // how many of the block's bytes are characters of the line
  bool lineEnded;
};

// The line rules, over block[0, size), which lies at file offset offset:
//   1. A LF ends the line.
//   2. A CR followed by LF ends the line: the CR is left out (3) and the LF ends the line (1).
//   3. A CR not followed by LF is left out.
//   4. A 0x1A ends the line when it starts a 128-byte block of the file.
//   5. The end of the file ends the line (seen by the caller, when a read gives nothing).
//   6. Every other byte, NUL included, is a character; the line has no length limit.
// The characters are moved to the front of the block, in order. Each CR left out is counted in
// crs at the line position of the character after it; the block's first character has line
// position position.
RulesResult ApplyLineRules(char* block, std::size_t size, std::int64_t offset, std::int64_t position,
                           std::vector<LeftOutCrs>& crs) {
  std::size_t kept = 0;
  for (std::size_t at = 0;;) {
    const std::size_t lineBreak = at + FindEither(block + at, size - at, kLf, kCr);
    const std::size_t endMark = FirstEndMark(block, at, lineBreak, offset);
    const std::size_t characters = std::min(lineBreak, endMark) - at;
    if (kept != at) std::memmove(block + kept, block + at, characters);
    kept += characters;
    if (endMark < lineBreak) return {kept, true};      // 4
    if (lineBreak == size) return {kept, false};       // the line goes on in the next block
    if (block[lineBreak] == kLf) return {kept, true};  // 1, 2
    // 3: this CR and any right behind it; a CR before a LF is left out as well (2).
    const std::size_t run = CrRun(block + lineBreak, size - lineBreak);
    NoteLeftOutCrs(crs, position + static_cast<std::int64_t>(kept), static_cast<std::int64_t>(run));
    at = lineBreak + run;
  }
}

// The index of the first occurrence of text in data[begin, end); kNone when there is none. Only
// places where the text's first two characters stand are compared further: in a file full of
// upper-case names its first byte alone stands almost everywhere.
std::size_t Search(const char* data, std::size_t begin, std::size_t end, std::string_view text) {
  if (begin + text.size() > end) return kNone;
  if (text.size() == 1) {
    const std::size_t at = begin + FindByte(data + begin, end - begin, text.front());
    return at < end ? at : kNone;
  }
  const std::size_t lastStart = end - text.size();
  for (std::size_t at = begin; at <= lastStart; ++at) {
    // A pair that starts at lastStart at the latest lies in data[at, lastStart + 2).
    at += FindPair(data + at, lastStart + 2 - at, text[0], text[1]);
    if (at > lastStart) break;
    if (std::memcmp(data + at + 2, text.data() + 2, text.size() - 2) == 0) return at;
  }
  return kNone;
}

}  // namespace

FirstLineReader::FirstLineReader(const std::string& path)
    : owned_(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr)),
      file_(owned_.Get()) {
  if (!owned_) Raise<EInOutError>(static_cast<std::uint32_t>(::GetLastError()));
  if (::GetFileType(file_) != FILE_TYPE_DISK) Raise<EInOutError>(static_cast<std::uint32_t>(ERROR_BAD_FILE_TYPE));
}

LineMatch FirstLineReader::Find(std::string_view text, std::int64_t from) {
  if (text.empty()) return {};
  from = std::max(from, first_);
  for (;;) {
    const std::size_t at =
        Search(buffer_.data(), static_cast<std::size_t>(std::min<std::int64_t>(from - first_, end_)), end_, text);
    if (at != kNone) {
      const std::int64_t position = first_ + static_cast<std::int64_t>(at);
      return {position, FileOffsetOf(position)};
    }
    if (lineEnded_) return {};
    // Every start up to here has been tried; one in the last characters may run into the next block.
    from = std::max(from, first_ + static_cast<std::int64_t>(end_) - static_cast<std::int64_t>(text.size()) + 1);
    DropBefore(from);
    ReadBlock();
  }
}

void FirstLineReader::DropBefore(std::int64_t keepFrom) {
  const auto dropped = static_cast<std::size_t>(std::clamp<std::int64_t>(keepFrom - first_, 0, end_));
  std::memmove(buffer_.data(), buffer_.data() + dropped, end_ - dropped);
  end_ -= dropped;
  first_ += static_cast<std::int64_t>(dropped);
  // A CR before every character still held counts for all of them alike.
  const auto behind = FirstCrsAfter(crs_, first_);
  crsBefore_ += CrsUpTo(crs_.begin(), behind);
  crs_.erase(crs_.begin(), behind);
}

void FirstLineReader::ReadBlock() {
  if (buffer_.size() < end_ + kReadBlock) buffer_.resize(end_ + kReadBlock);
  char* const block = buffer_.data() + end_;
  DWORD done = 0;
  if (!::ReadFile(file_, block, static_cast<DWORD>(kReadBlock), &done, nullptr)) {
    Raise<EInOutError>(static_cast<std::uint32_t>(::GetLastError()));
  }
  const RulesResult taken = ApplyLineRules(block, done, nextOffset_, first_ + static_cast<std::int64_t>(end_), crs_);
  nextOffset_ += done;
  end_ += taken.characters;
  lineEnded_ = taken.lineEnded || done == 0;  // 5
}

std::int64_t FirstLineReader::FileOffsetOf(std::int64_t position) const {
  return position - 1 + crsBefore_ + CrsUpTo(crs_.begin(), FirstCrsAfter(crs_, position));
}

void FirstLineReader::Close() {
  if (!owned_.Close()) Raise<EInOutError>(static_cast<std::uint32_t>(::GetLastError()));
}

}  // namespace rtl
