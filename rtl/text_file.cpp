// FirstLineReader: block-wise reading with the text-file line rules, and the search over it.
#include "rtl/text_file.h"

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

// The index of the first occurrence of text in data[begin, end) that starts before maxStart;
// kNone when there is none.
std::size_t Search(const char* data, std::size_t begin, std::size_t end, std::string_view text,
                   std::size_t maxStart = kNone) {
  if (begin + text.size() > end) return kNone;
  const std::size_t limit = std::min(end - text.size() + 1, maxStart);
  for (std::size_t at = begin; at < limit; ++at) {
    at += FindByte(data + at, limit - at, text.front());
    if (at >= limit) break;
    if (std::memcmp(data + at + 1, text.data() + 1, text.size() - 1) == 0) return at;
  }
  return kNone;
}

}  // namespace

FirstLineReader::FirstLineReader(const std::string& path)
    : owned_(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr)),
      file_(owned_.Get()) {
  if (!owned_) Raise<EInOutError>(static_cast<std::uint32_t>(::GetLastError()));
}

LineMatch FirstLineReader::Find(std::string_view text, std::int64_t from) {
  if (text.empty()) return {};
  const auto length = static_cast<std::int64_t>(text.size());
  from = std::max(from, firstPosition_);
  for (;;) {
    const std::int64_t endPosition = firstPosition_ + static_cast<std::int64_t>(end_);
    if (from + length <= endPosition) {
      const std::size_t at = SearchFrom(static_cast<std::size_t>(from - firstPosition_), text);
      if (at != kNone) {
        const std::int64_t position = firstPosition_ + static_cast<std::int64_t>(at);
        return {position, FileOffsetOf(position)};
      }
    }
    if (lineEnded_) return {};
    // Every start before this has been tried; a match from here on may straddle the new block.
    from = std::max(from, endPosition - (length - 1));
    ReadBlock(from, text.front());
  }
}

std::size_t FirstLineReader::SearchFrom(std::size_t start, std::string_view text) const {
  const char* const data = buffer_.data();
  if (text.front() != watched_ || firstWatched_ <= start || firstWatched_ <= blockStart_) {
    return Search(data, start, end_, text);
  }
  // No match starts in the new block before its first watched character; one that starts in the
  // characters kept from before may run into the block.
  if (start < blockStart_) {
    const std::size_t at = Search(data, start, end_, text, blockStart_);
    if (at != kNone) return at;
  }
  return Search(data, firstWatched_, end_, text);
}

void FirstLineReader::ReadBlock(std::int64_t keepFrom, char watch) {
  const std::int64_t endPosition = firstPosition_ + static_cast<std::int64_t>(end_);
  keepFrom = std::clamp(keepFrom, firstPosition_, endPosition);
  const auto dropped = static_cast<std::size_t>(keepFrom - firstPosition_);
  std::memmove(buffer_.data(), buffer_.data() + dropped, end_ - dropped);
  end_ -= dropped;
  firstPosition_ = keepFrom;
  const auto stillNeeded = std::lower_bound(crs_.begin(), crs_.end(), firstPosition_);
  crsDropped_ += stillNeeded - crs_.begin();
  crs_.erase(crs_.begin(), stillNeeded);

  if (buffer_.size() < end_ + kReadBlock) buffer_.resize(end_ + kReadBlock);
  char* const block = buffer_.data() + end_;
  DWORD done = 0;
  if (!::ReadFile(file_, block, static_cast<DWORD>(kReadBlock), &done, nullptr)) {
    Raise<EInOutError>(static_cast<std::uint32_t>(::GetLastError()));
  }
  const std::int64_t blockOffset = nextOffset_;
  nextOffset_ += done;
  blockStart_ = firstWatched_ = end_;
  watched_ = watch;
  if (done == 0) {
    lineEnded_ = true;
    return;
  }

  // One pass over the block for what ends or changes the line (LF and CR, and 0x1A where a text
  // block starts) and for the first watched character, where a match can first start. The CRs
  // are left out and the rest closes up behind them.
  bool watching = true;
  std::size_t kept = 0;
  for (std::size_t read = 0; read < done;) {
    const char* const rest = block + read;
    std::size_t next =
        read + (watching ? FindAnyOf3(rest, done - read, kLf, kCr, watch) : FindEither(rest, done - read, kLf, kCr));
    bool ends = false;
    const std::int64_t readOffset = blockOffset + static_cast<std::int64_t>(read);
    const std::size_t last = std::min(next, static_cast<std::size_t>(done) - 1);
    for (auto at = read + static_cast<std::size_t>((kTextBlock - readOffset % kTextBlock) % kTextBlock); at <= last;
         at += kTextBlock) {
      if (block[at] == kEof) {
        next = at;
        ends = true;
        break;
      }
    }
    if (kept != read) std::memmove(block + kept, block + read, next - read);
    kept += next - read;
    if (ends || (next < done && block[next] == kLf)) {
      lineEnded_ = true;
      break;
    }
    if (next == done) break;
    if (block[next] == kCr) {
      crs_.push_back(firstPosition_ + static_cast<std::int64_t>(end_ + kept));
    } else {
      firstWatched_ = end_ + kept;
      watching = false;
      block[kept++] = block[next];
    }
    read = next + 1;
  }
  end_ += kept;
  if (watching) firstWatched_ = end_;
}

std::int64_t FirstLineReader::FileOffsetOf(std::int64_t position) const {
  const auto crsBefore = std::upper_bound(crs_.begin(), crs_.end(), position) - crs_.begin();
  return position - 1 + crsDropped_ + crsBefore;
}

void FirstLineReader::Close() {
  if (!owned_.Close()) Raise<EInOutError>(static_cast<std::uint32_t>(::GetLastError()));
}

}  // namespace rtl
