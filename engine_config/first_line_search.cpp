// FindEntry over the first-line reader.
#include "engine_config/first_line_search.h"

namespace engine_config {

EntryMatch FindEntry(rtl::FirstLineReader& line, const std::string& name, std::int64_t valueGap) {
  EntryMatch entry;
  entry.name = line.Find(name, 1);
  if (entry.name.Found()) {
    const std::int64_t valueStart = entry.name.position + static_cast<std::int64_t>(name.size()) + valueGap;
    entry.valueEnd = line.Find(std::string(1, '\0'), valueStart);
  }
  return entry;
}

}  // namespace engine_config
