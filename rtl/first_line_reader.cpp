// FirstLineReader: the file a block at a time, searched by the line rules as it is read.
#include "rtl/first_line_reader.h"

#include <algorithm>
#include <memory>

#include "rtl/byte_scan.h"
#include "rtl/errors.h"
#include "rtl/line_rules.h"

namespace rtl {
namespace {

// The scan (rtl/byte_scan.h) stops at each line end, at a CR until one is seen in a block (from
// there on it counts them), and where the text's first characters may start; the reader then
// compares the whole text there. Nothing of the line is kept but the few characters a match may
// start among at the end of a block.

constexpr std::size_t kCacheLine = 64;

std::size_t DistanceToMark(std::int64_t offset) {
  return MarkDistance(static_cast<std::uint64_t>(offset), 0);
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
      if (lineEnded_ || !ReadBlock()) break;
      continue;
    }
    std::size_t crs = 0;
    const std::size_t stop = at_ + FindLineStop(block_ + at_, size_ - at_, StopsFor(text), countCrs_ ? &crs : nullptr);
    position_ += static_cast<std::int64_t>(stop - at_ - crs);
    at_ = stop;
    if (at_ == size_) continue;
    if (EndsLineAt(at_)) break;
    if (block_[at_] == kCr) {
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
    if (c == kCr) {
      at += SkipCrs(block_ + at, size_ - at) - 1;
      continue;
    }
    if (EndsLineAt(at) || c != text[matched]) return Comparison::Mismatch;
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
    if (block_[at] == kCr) {
      at += SkipCrs(block_ + at, size_ - at) - 1;
      continue;
    }
    held_ += block_[at];
    heldOffsets_.push_back(blockOffset_ + static_cast<std::int64_t>(at));
    ++position_;
  }
  at_ = size_;
}

LineStops FirstLineReader::StopsFor(std::string_view text) const {
  return {text.data(), std::min(text.size(), kScanPrefix),
          DistanceToMark(blockOffset_ + static_cast<std::int64_t>(at_))};
}

bool FirstLineReader::EndsLineAt(std::size_t at) const {
  return EndsLine(block_[at], DistanceToMark(blockOffset_ + static_cast<std::int64_t>(at)));
}

bool FirstLineReader::ReadBlock() {
  blockOffset_ += static_cast<std::int64_t>(size_);
  at_ = 0;
  size_ = 0;
  countCrs_ = false;
  // Made once, and not cleared: a read fills what is used of it. It starts a cache line: the
  // SSE2 scan ran a fifth slower over a block that did not start a 16-byte one, and the heap
  // promises no more than 8.
  if (!block_) {
    std::size_t room = blockSize_ + kCacheLine - 1;
    storage_ = std::make_unique_for_overwrite<char[]>(room);
    void* start = storage_.get();
    block_ = static_cast<char*>(std::align(kCacheLine, blockSize_, start, room));
  }
  DWORD done = 0;
  if (!::ReadFile(file_, block_, static_cast<DWORD>(blockSize_), &done, nullptr)) {
    Raise<EInOutError>(static_cast<std::uint32_t>(::GetLastError()));
  }
  size_ = done;
  return done > 0;
}

void FirstLineReader::Close() {
  if (!owned_.Close()) Raise<EInOutError>(static_cast<std::uint32_t>(::GetLastError()));
}

}  // namespace rtl
