// FirstLineReader: the file a block at a time, searched by the line rules as it is read.
#include "rtl/first_line_reader.h"

#include <algorithm>
#include <memory>

#include "rtl/byte_scan.h"
#include "rtl/errors.h"

namespace rtl {
namespace {

constexpr char kLf = 0x0A;
constexpr char kCr = 0x0D;
constexpr char kEof = 0x1A;

// The line rules, as the reader applies them to the file's bytes in order:
//   1. A LF ends the line.
//   2. A CR followed by LF ends the line: the CR is left out (3) and the LF ends the line (1).
//   3. A CR not followed by LF is left out.
//   4. A 0x1A ends the line when it starts a 128-byte block of the file.
//   5. The end of the file ends the line.
//   6. Every other byte, NUL included, is a character; the line has no length limit.
// The scan (rtl/byte_scan.h) stops at each LF, at each 0x1A that starts a 128-byte block, at a
// CR until one is seen in a block (from there on it counts them), and where the text may start.
// Nothing of the line is kept but the few characters a match may start among at the end of a
// block.

// How far file offset offset lies into its text block.
std::size_t IntoTextBlock(std::int64_t offset) {
  return static_cast<std::size_t>(static_cast<std::uint64_t>(offset) % kTextBlock);
}

}  // namespace

FirstLineReader::FirstLineReader(const std::string& path, std::size_t blockSize)
    : owned_(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr)),
      file_(owned_.Get()),
      blockSize_(blockSize) {
  if (!owned_) Raise<EInOutError>(static_cast<std::uint32_t>(::GetLastError()));
  if (::GetFileType(file_) != FILE_TYPE_DISK) Raise<EInOutError>(static_cast<std::uint32_t>(ERROR_BAD_FILE_TYPE));
}

LineMatch FirstLineReader::Find(std::string_view text, std::int64_t from) {
  if (text.empty() || text.find_first_of("\r\n") != std::string_view::npos) return {};
  for (;;) {
    if (!held_.empty()) {
      const LineMatch match = FindInHeld(text, from);
      if (match.Found()) return match;
    }
    if (at_ == size_) {
      if (lineEnded_ || !ReadBlock()) break;  // 5
      continue;
    }
    std::size_t crs = 0;
    const std::size_t stop =
        at_ + FindLineStop(block_.get() + at_, size_ - at_, StopsFor(text), countCrs_ ? &crs : nullptr);
    position_ += static_cast<std::int64_t>(stop - at_ - crs);
    at_ = stop;
    if (at_ == size_) continue;
    if (block_[at_] == kLf || IsEndMark(at_)) break;  // 1, 2, 4
    if (block_[at_] == kCr) {                         // 3
      countCrs_ = true;
      ++at_;
      continue;
    }
    if (position_ >= from) {
      const Comparison comparison = CompareFrom(text, 1, at_ + 1);
      if (comparison == Comparison::Match) return {position_, blockOffset_ + static_cast<std::int64_t>(at_)};
      if (comparison == Comparison::NeedsMore) {
        HoldRestOfBlock(at_);
        continue;
      }
    }
    ++position_;
    ++at_;
  }
  lineEnded_ = true;
  return {};
}

FirstLineReader::Comparison FirstLineReader::CompareFrom(std::string_view text, std::size_t matched,
                                                         std::size_t at) const {
  if (matched == text.size()) return Comparison::Match;
  for (; at < size_; ++at) {
    const char c = block_[at];
    if (c == kCr) continue;
    if (c == kLf || IsEndMark(at) || c != text[matched]) return Comparison::Mismatch;
    if (++matched == text.size()) return Comparison::Match;
  }
  return Comparison::NeedsMore;
}

LineMatch FirstLineReader::FindInHeld(std::string_view text, std::int64_t from) {
  for (;;) {
    const std::int64_t heldStart = position_ - static_cast<std::int64_t>(held_.size());
    bool needsMore = false;
    for (std::size_t start = 0; start < held_.size() && !needsMore; ++start) {
      if (heldStart + static_cast<std::int64_t>(start) < from) continue;
      const std::size_t inHeld = std::min(held_.size() - start, text.size());
      if (std::string_view(held_).substr(start, inHeld) != text.substr(0, inHeld)) continue;
      const Comparison comparison = inHeld == text.size() ? Comparison::Match : CompareFrom(text, inHeld, at_);
      if (comparison == Comparison::Mismatch) continue;
      // What lies before this start can no longer begin a match.
      held_.erase(0, start);
      heldOffsets_.erase(heldOffsets_.begin(), heldOffsets_.begin() + static_cast<std::ptrdiff_t>(start));
      if (comparison == Comparison::Match) return {heldStart + static_cast<std::int64_t>(start), heldOffsets_.front()};
      needsMore = true;
    }
    if (!needsMore) {
      held_.clear();
      heldOffsets_.clear();
      return {};
    }
    // The rest of this block does not decide it: its characters join the held ones.
    HoldRestOfBlock(at_);
    if (lineEnded_ || !ReadBlock()) return {};
  }
}

void FirstLineReader::HoldRestOfBlock(std::size_t at) {
  for (; at < size_; ++at) {
    if (block_[at] == kCr) continue;
    held_ += block_[at];
    heldOffsets_.push_back(blockOffset_ + static_cast<std::int64_t>(at));
    ++position_;
  }
  at_ = size_;
}

LineStops FirstLineReader::StopsFor(std::string_view text) const {
  const std::size_t into = IntoTextBlock(blockOffset_ + static_cast<std::int64_t>(at_));
  return {text[0], text.size() > 1 ? text[1] : '\0', text.size() == 1, (kTextBlock - into) % kTextBlock};
}

bool FirstLineReader::IsEndMark(std::size_t at) const {
  return block_[at] == kEof && IntoTextBlock(blockOffset_ + static_cast<std::int64_t>(at)) == 0;
}

bool FirstLineReader::ReadBlock() {
  blockOffset_ += static_cast<std::int64_t>(size_);
  at_ = 0;
  size_ = 0;
  countCrs_ = false;
  // Made once, and not cleared: a read fills what is used of it.
  if (!block_) block_ = std::make_unique_for_overwrite<char[]>(blockSize_);
  DWORD done = 0;
  if (!::ReadFile(file_, block_.get(), static_cast<DWORD>(blockSize_), &done, nullptr)) {
    Raise<EInOutError>(static_cast<std::uint32_t>(::GetLastError()));
  }
  size_ = done;
  return done > 0;
}

void FirstLineReader::Close() {
  if (!owned_.Close()) Raise<EInOutError>(static_cast<std::uint32_t>(::GetLastError()));
}

}  // namespace rtl
