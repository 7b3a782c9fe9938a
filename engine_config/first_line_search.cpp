// FindInFirstLine, PosInFirstLine and FindEntryInFirstLine over the first-line reader.
#include "engine_config/first_line_search.h"

#include <optional>

#include "rtl/file_exists.h"

namespace engine_config {

namespace {

// Opens the file that passes the existence test, runs search over its first line and closes
// it; no value when the file does not pass.
template <class Search>
auto SearchFirstLine(const std::string& fileName, Search search)
    -> std::optional<decltype(search(std::declval<rtl::FirstLineReader&>()))> {
  if (!rtl::FileExists(fileName)) return std::nullopt;
  rtl::FirstLineReader line(fileName);
  const auto found = search(line);
  line.Close();
  return found;
}

std::optional<rtl::LineMatch> SearchText(const std::string& fileName, const std::string& text, std::int64_t skip) {
  return SearchFirstLine(fileName, [&](rtl::FirstLineReader& line) { return line.Find(text, skip + 1); });
}

EntryMatch FindEntry(rtl::FirstLineReader& line, const std::string& name, std::int64_t valueGap) {
  EntryMatch entry;
  entry.name = line.Find(name, 1);
  if (entry.name.Found()) {
    const std::int64_t valueStart = entry.name.position + static_cast<std::int64_t>(name.size()) + valueGap;
    entry.valueEnd = line.Find(std::string(1, '\0'), valueStart);
  }
  return entry;
}

}  // namespace

rtl::LineMatch FindInFirstLine(const std::string& fileName, const std::string& text, std::int64_t skip) {
  return SearchText(fileName, text, skip).value_or(rtl::LineMatch{});
}

std::int64_t PosInFirstLine(const std::string& fileName, const std::string& text, std::int64_t skip) {
  const auto match = SearchText(fileName, text, skip);
  if (!match) return 0;
  return match->Found() ? match->position : skip;
}

EntryMatch FindEntryInFirstLine(const std::string& fileName, const std::string& name, std::int64_t valueGap) {
  const auto found =
      SearchFirstLine(fileName, [&](rtl::FirstLineReader& line) { return FindEntry(line, name, valueGap); });
  return found.value_or(EntryMatch{});
}

EntryMatch FindEntryInFirstLine(HANDLE file, const std::string& name, std::int64_t valueGap) {
  rtl::FirstLineReader line(file);
  return FindEntry(line, name, valueGap);
}

}  // namespace engine_config
