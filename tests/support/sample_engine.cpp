// MakeConfig, NetDirValue and WriteEngineFiles.
#include "tests/support/sample_engine.h"

#include <algorithm>

#include "engine_config/engine_files.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/text.h"

namespace testing_support {
namespace {

using namespace std::string_literals;

// name, terminator, two bytes of type and flags, value, terminator
std::string Entry(std::string_view name, std::string_view value) {
  return std::string(name) + "\0\x01\x00"s + std::string(value) + '\0';
}

constexpr std::string_view kNetDir = "NET DIR";

}  // namespace

std::string MakeConfig(std::string_view netDirValue) {
  std::string config = "\x03\x00\x00\x00\x2A\x00\x00\x00\x01\x00\x02\x00"s;  // header: version, counts
  config += "\x01\x00"s + "DRIVERS"s + "\0\x02\x00"s;
  config += Entry("LOCAL SHARE", "FALSE");
  config += Entry(kNetDir, netDirValue);
  config += Entry("LANGDRIVER", "ancyrr");
  config += "\x03\x00\x04\x00\x7F\x00"s;
  config += "\n"s + Entry("SYSTEM", "INIT") + "\x00\x00\x05"s;
  return config;
}

std::string PatchedConfig(std::string_view before, std::string_view newValue) {
  constexpr std::string_view kName = "NET DIR";
  const std::size_t valueStart = before.find(kName) + kName.size() + 3;
  return std::string(before.substr(0, valueStart)) + std::string(newValue) +
         std::string(before.substr(before.find('\0', valueStart)));
}

std::string NetDirValue(std::string_view config) {
  const auto at = config.find(kNetDir);
  if (at == std::string_view::npos) return {};
  const auto start = at + kNetDir.size() + 3;
  const auto end = config.find('\0', start);
  return std::string(config.substr(start, end - start));
}

void WriteEngineFiles(const std::wstring& folder, const std::vector<std::string>& missing,
                      std::string_view netDirValue) {
  for (const std::string_view name : engine_config::RequiredFiles) {
    if (std::find(missing.begin(), missing.end(), name) != missing.end()) continue;
    const std::string content =
        name == engine_config::ConfigFileEntry ? MakeConfig(netDirValue) : "stub " + std::string(name);
    WriteFileBytes(folder + FromAnsi(name), content);
  }
}

void WriteEngineFiles(const std::string& folder, const std::vector<std::string>& missing,
                      std::string_view netDirValue) {
  WriteEngineFiles(FromAnsi(folder), missing, netDirValue);
}

}  // namespace testing_support
