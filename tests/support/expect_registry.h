// The check that the engine's registry values were written, shared by the in-process and the
// end-to-end tests.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/expected.h"
#include "tests/support/registry_helpers.h"

namespace testing_support {

// A value that a key held before the run, which the run must leave there.
struct OtherValue {
  std::string key;
  std::string name;
};

// Every value for which written(value) holds is there as REG_SZ with its data for the program
// folder folder (and its one NUL); every other value of the table is absent; and the four keys
// hold nothing else but the values in others.
template <class Written>
void ExpectValuesWritten(Written written, const std::string& folder, const std::vector<OtherValue>& others = {}) {
  std::map<std::string, std::set<std::string>> expectedNames;
  for (const ExpectedValue& value : kExpectedValues) {
    expectedNames[value.key];
    if (written(value)) expectedNames[value.key].insert(value.name);
  }
  for (const OtherValue& other : others) expectedNames[other.key].insert(other.name);
  for (const auto& [key, names] : expectedNames) {
    const std::vector<std::string> found = RegistryValueNames(key);
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), names) << "the values of " << key;
    EXPECT_EQ(found.size(), names.size()) << "the values of " << key;
  }
  for (const ExpectedValue& value : kExpectedValues) {
    SCOPED_TRACE(value.key + " : " + value.name);
    const auto stored = ReadRegistryValue(value.key, value.name);
    if (!written(value)) {
      EXPECT_FALSE(stored.has_value());
      continue;
    }
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(stored->bytes, DataFor(value, folder) + '\0');
  }
}

inline void ExpectAllValuesWritten(const std::string& folder, const std::vector<OtherValue>& others = {}) {
  ExpectValuesWritten([](const ExpectedValue&) { return true; }, folder, others);
}

// The README's detection rule: one value of each key, DLLPATH naming folder (ANSI, with its
// trailing backslash), as the 32-bit view holds them.
inline bool DetectionRuleHolds(const std::string& folder) {
  const struct {
    const char* key;
    const char* name;
    std::string data;
  } rule[] = {
      {kEngineKey, "DLLPATH", folder},
      {kParadoxInitKey, "VERSION", "4.0"},
      {kTableCreateKey, "STRICTINTEGRTY", "TRUE"},
      {kSystemInitKey, "VERSION", "4.0"},
  };
  for (const auto& value : rule) {
    const auto stored = ReadRegistryValue(value.key, value.name);
    if (!stored || stored->type != REG_SZ || stored->bytes != value.data + '\0') return false;
  }
  return true;
}

}  // namespace testing_support
