// FindInFirstLine and PosInFirstLine over the streaming first-line reader.
#include "engine_config/first_line_search.h"

#include <algorithm>
#include <deque>
#include <optional>

#include "rtl/file_exists.h"
#include "rtl/text_file.h"

namespace {

// The last text.size() characters of the line seen so far, with the offset of the first.
struct Window {
  std::deque<char> characters;
  std::deque<std::int64_t> offsets;

  void Push(char c, std::int64_t offset, std::size_t width) {
    characters.push_back(c);
    offsets.push_back(offset);
    if (characters.size() > width) {
      characters.pop_front();
      offsets.pop_front();
    }
  }
  bool Matches(const std::string& text) const {
    return characters.size() == text.size() && std::equal(text.begin(), text.end(), characters.begin());
  }
};

LineMatch Scan(rtl::FirstLineReader& line, const std::string& text, std::int64_t skip) {
  Window window;
  std::int64_t position = 0;
  char c = 0;
  std::int64_t offset = 0;
  while (line.Next(c, offset)) {
    if (++position <= skip) continue;
    window.Push(c, offset, text.size());
    if (window.Matches(text)) {
      return {position - static_cast<std::int64_t>(text.size()) + 1, window.offsets.front()};
    }
  }
  return {};
}

// No value when the file does not pass the existence test.
std::optional<LineMatch> SearchFirstLine(const std::string& fileName, const std::string& text, std::int64_t skip) {
  if (!rtl::FileExists(fileName)) return std::nullopt;
  rtl::FirstLineReader line(fileName);
  const LineMatch match = text.empty() ? LineMatch{} : Scan(line, text, skip);
  line.Close();
  return match;
}

}  // namespace

LineMatch FindInFirstLine(const std::string& fileName, const std::string& text, std::int64_t skip) {
  return SearchFirstLine(fileName, text, skip).value_or(LineMatch{});
}

std::int64_t PosInFirstLine(const std::string& fileName, const std::string& text, std::int64_t skip) {
  const auto match = SearchFirstLine(fileName, text, skip);
  if (!match) return 0;
  return match->Found() ? match->position : skip;
}
