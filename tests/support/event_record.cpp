// AppendEvent and ReadEvents: a record is its fields, each ended by a unit separator, and a record separator.
#include "tests/support/event_record.h"

#include <sstream>

#include "rtl/handles.h"
#include "tests/support/scratch_dir.h"

namespace testing_support {
namespace {

// Stores events in a file and reads them back. AppendEvent builds the whole record in memory and
// writes it with one call; ReadEvents splits the file into records and each record into fields.
// Both depend on the same field order, source, type, id, then the strings, so they must change
// together.
constexpr char kField = '\x1F';
constexpr char kRecord = '\x1E';

// Yields only parts that a separator ends: with a comma, "a,b," gives a and b, but "a,b" gives
// only a. A record without its closing separator is therefore not read.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1) {
    parts.push_back(text.substr(start, end - start));
  }
  return parts;
}

}  // namespace

bool AppendEvent(const std::wstring& file, const RecordedEvent& event) {
  std::string record = event.source + kField + std::to_string(event.type) + kField + std::to_string(event.id) + kField;
  for (const std::string& text : event.strings) record += text + kField;
  record += kRecord;
  // Append access puts each record after those already there, and OPEN_ALWAYS creates the file for
  // the first.
  const rtl::FileHandle out(::CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD done = 0;
  return out && ::WriteFile(out.Get(), record.data(), static_cast<DWORD>(record.size()), &done, nullptr) &&
         done == record.size();
}

std::vector<RecordedEvent> ReadEvents(const std::wstring& file) {
  if (::GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) return {};
  std::vector<RecordedEvent> events;
  for (const std::string& record : Split(ReadFileBytes(file), kRecord)) {
    const std::vector<std::string> fields = Split(record, kField);
    // The strings start at begin() + 3, which is a valid position only with three fields or more.
    if (fields.size() < 3) continue;
    RecordedEvent event{fields[0],
                        static_cast<WORD>(std::stoul(fields[1])),
                        static_cast<DWORD>(std::stoul(fields[2])),
                        {fields.begin() + 3, fields.end()}};
    events.push_back(event);
  }
  return events;
}

}  // namespace testing_support
